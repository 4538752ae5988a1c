#include "TarnwickPlatform/BoundedFile.h"

#include "TarnwickPlatform/FileName.h"

#include <QFile>

#include <cerrno>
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
BoundedRead readAtMost(int fd, qint64 limit) {
    QByteArray content(limit + 1, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {BoundedRead::Kind::unreadable, {}};
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > limit)
        return {BoundedRead::Kind::unusable, {}};
    content.truncate(filled);
    return {BoundedRead::Kind::content, content};
}

} // namespace

BoundedRead readBoundedFile(const QString& path, qint64 limit, LastLink last) {
    // A name decoded from bytes that were not text leads to a look-alike file, never read.
    if (!FileName::isExact(path))
        return {BoundedRead::Kind::unreadable, {}};
    // Non-blocking so that a FIFO put in the file's place cannot stall the open; the type and
    // size are then read from the opened file itself.
    const int flags =
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | (last == LastLink::refuse ? O_NOFOLLOW : 0);
    const Descriptor file{::open(QFile::encodeName(path).constData(), flags)};
    if (file.fd < 0)
        return {errno == ENOENT ? BoundedRead::Kind::absent : BoundedRead::Kind::unreadable, {}};
    struct stat status {};
    if (::fstat(file.fd, &status) != 0)
        return {BoundedRead::Kind::unreadable, {}};
    if (!S_ISREG(status.st_mode) || status.st_size > limit)
        return {BoundedRead::Kind::unusable, {}};
    return readAtMost(file.fd, limit);
}

} // namespace tarnwick
