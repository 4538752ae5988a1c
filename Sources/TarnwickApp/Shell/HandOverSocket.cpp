#include "TarnwickApp/Shell/HandOverSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnwick::HandOverSocket {
namespace {

bool toAddress(const std::string& path, sockaddr_un& address) {
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool receiveExactly(int fd, std::string_view expected) {
    std::string received;
    while (received.size() < expected.size()) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, answerMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[16];
        const ssize_t count =
            ::recv(fd, buffer, std::min(sizeof buffer, expected.size() - received.size()), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received == expected;
}

} // namespace

bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

std::string address(const std::string& folder, int folderFd) {
    sockaddr_un probe{};
    const std::string direct = folder + '/' + std::string(name);
    if (direct.size() < sizeof probe.sun_path)
        return direct;
    const std::string viaFolder =
        "/proc/self/fd/" + std::to_string(folderFd) + '/' + std::string(name);
    return folderFd >= 0 && viaFolder.size() < sizeof probe.sun_path ? viaFolder : std::string();
}

int connectTo(const std::string& path) {
    sockaddr_un address{};
    if (!toAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A connection to a full queue waits at most this long.
    const timeval limit{connectMilliseconds / 1000, (connectMilliseconds % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int connected = -1;
    do
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    if (connected != 0 || !peerIsThisUser(fd)) {
        const int error = connected != 0 ? (errno == EAGAIN ? ETIMEDOUT : errno) : EPERM;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int listenAt(const std::string& path, int backlog) {
    sockaddr_un address{};
    if (!toAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    ::unlink(path.c_str());
    // Owner only: the bind creates the file under the umask, so it is narrowed before anyone
    // may connect, that is before listening.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, backlog) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

Outcome handOver(int fd, std::string_view line, std::string_view expected) {
    return sendAll(fd, line) && receiveExactly(fd, expected) ? Outcome::answered : Outcome::silent;
}

} // namespace tarnwick::HandOverSocket
