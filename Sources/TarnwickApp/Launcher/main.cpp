// The program a launcher, the autostart entry and a second launch start. It links nothing
// but the C++ runtime, so a second launch hands its reopen to the running copy and ends
// without loading the toolkit; when no copy answers it becomes the application by executing
// the desktop program beside it, which checks again under its lock.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::string_view answer = "ok\n";
// The running copy may be busy for a few seconds, starting the web view say.
constexpr int answerMilliseconds = 10000;
// Far longer than any activation token; the running copy refuses longer lines.
constexpr std::size_t longestToken = 512;

enum class HandOver { none, answered, silent };

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string ownDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    return directoryOf(std::string(path, static_cast<std::size_t>(length)));
}

bool readAnswer(int fd) {
    std::string received;
    while (received.size() < answer.size()) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, answerMilliseconds) <= 0)
            return false;
        char buffer[8];
        const ssize_t count = read(fd, buffer, answer.size() - received.size());
        if (count <= 0)
            return false;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received == answer;
}

// A folder of this user's that nobody else may enter.
bool isPrivateFolder(const char* path) {
    struct stat info {};
    return path && *path && lstat(path, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

// The other end of a connected socket runs as this user.
bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
}

// The reopen line, with the launch's activation token when it brought one that the running
// copy can take (printable, without spaces).
std::string reopenLine() {
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (!token || !*token)
        token = std::getenv("DESKTOP_STARTUP_ID");
    const std::string_view value = token ? token : "";
    const bool usable =
        !value.empty() && value.size() <= longestToken &&
        std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 0x7f; });
    return usable ? "reopen " + std::string(value) + "\n" : std::string("reopen\n");
}

HandOver handOver(const char* runtime, bool background) {
    const std::string path = std::string(runtime) + "/" TARNWICK_BUNDLE_ID ".socket";
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return HandOver::none;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return HandOver::none;
    HandOver outcome = HandOver::none;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        peerIsThisUser(fd)) {
        outcome = HandOver::answered;
        const std::string reopen = reopenLine();
        if (!background)
            outcome =
                write(fd, reopen.data(), reopen.size()) == static_cast<ssize_t>(reopen.size()) &&
                        readAnswer(fd)
                    ? HandOver::answered
                    : HandOver::silent;
    }
    close(fd);
    return outcome;
}

bool backgroundLaunch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--background") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Elsewhere the desktop program finds the running copy in its own private folder.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) {
        switch (handOver(runtime, backgroundLaunch(argc, argv))) {
        case HandOver::answered:
            return 0;
        case HandOver::silent:
            std::fprintf(stderr, "Project Tarnwick is already running but does not answer.\n");
            return 1;
        case HandOver::none:
            break;
        }
    }
    const std::string desktop = ownDirectory() + "/" TARNWICK_DESKTOP_PROGRAM;
    execv(desktop.c_str(), argv);
    std::fprintf(stderr, "Project Tarnwick could not start %s: %s\n", desktop.c_str(),
                 std::strerror(errno));
    return 1;
}
