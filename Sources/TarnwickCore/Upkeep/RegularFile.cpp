#include "TarnwickCore/Upkeep/RegularFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads up to limit + 1 bytes so that a file that grew after its size was read is refused.
std::optional<QByteArray> readAtMost(int fd, qint64 limit) {
    QByteArray content(limit + 1, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > limit)
        return std::nullopt;
    content.truncate(filled);
    return content;
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit) {
    // Non-blocking so that a FIFO put in the file's place cannot stall the open; the type and
    // size are then read from the opened file itself.
    const Descriptor file{::open(QFile::encodeName(path).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit)
        return std::nullopt;
    return readAtMost(file.fd, limit);
}

} // namespace tarnwick
