#include "TarnwickPlatform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace tarnwick {

std::optional<FileLock> FileLock::exclusive(const QString& path) {
    return take(path, LOCK_EX);
}

std::optional<FileLock> FileLock::tryExclusive(const QString& path) {
    return take(path, LOCK_EX | LOCK_NB);
}

std::optional<FileLock> FileLock::take(const QString& path, int operation) {
    // Non-blocking open: a FIFO in the lock file's place must not stall; flock then refuses it.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::nullopt;
    int locked = -1;
    do
        locked = ::flock(fd, operation);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // The caller tells a lock held by another (EWOULDBLOCK) from one it cannot take at all.
        const int error = errno;
        ::close(fd);
        errno = error;
        return std::nullopt;
    }
    return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tarnwick
