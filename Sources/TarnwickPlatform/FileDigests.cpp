/*
 * Computes SHA-256 digests of regular files and remembers them by file identity, so an unchanged
 * file is not read twice. ofPath tries the memory with a stat alone, then opens the file and
 * leaves the rest to ofDescriptor, which hashes and remembers. The memory is shared by all threads
 * under one mutex, which is not held while a file is being hashed.
 */
#include "TarnwickPlatform/FileDigests.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <tuple>

namespace tarnwick::FileDigests {

namespace {

// Device and inode tell which file it is; size and times tell whether it changed. The change time
// matters because a program can set the modification time back, but doing so updates the change
// time.
struct Identity {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;

    auto key() const {
        // timespec has no comparison of its own, so its seconds and nanoseconds enter the tuple
        // separately.
        return std::tuple(device, inode, size, modified.tv_sec, modified.tv_nsec, changed.tv_sec,
                          changed.tv_nsec);
    }
    bool operator<(const Identity& other) const { return key() < other.key(); }
    bool operator==(const Identity& other) const { return key() == other.key(); }
};

std::optional<Identity> identityOf(const struct stat& info) {
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    return Identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

std::optional<Identity> identityOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? identityOf(info) : std::nullopt;
}

// Far more files than a bundle holds; past it the memory starts afresh rather than grow.
constexpr std::size_t remembered = 1 << 16;

std::mutex lock;
std::map<Identity, QString>& digests() {
    static std::map<Identity, QString> known;
    return known;
}

// The digest is returned as a copy, so it stays valid when another thread clears the map.
std::optional<QString> cached(const Identity& identity) {
    const std::lock_guard guard(lock);
    const auto found = digests().find(identity);
    return found == digests().end() ? std::nullopt : std::optional(found->second);
}

void remember(const Identity& identity, const QString& digest) {
    const std::lock_guard guard(lock);
    // At 65536 entries the whole map is emptied; this costs repeated hashing but no wrong answer.
    if (digests().size() >= remembered)
        digests().clear();
    digests().insert_or_assign(identity, digest);
}

std::optional<QString> hash(int fd) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        // pread takes its own offset, so the whole file is hashed wherever the descriptor stands,
        // and the caller's read position does not move.
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return QString::fromLatin1(hash.result().toHex());
        hash.addData(QByteArrayView(buffer, got));
        offset += got;
    }
}

} // namespace

std::optional<QString> ofDescriptor(int fd) {
    const std::optional<Identity> before = identityOf(fd);
    if (!before)
        return std::nullopt;
    if (auto known = cached(*before))
        return known;
    const std::optional<QString> digest = hash(fd);
    // A file written while it was read is not remembered: its bytes may be of neither version.
    if (digest && identityOf(fd) == before)
        remember(*before, *digest);
    return digest;
}

std::optional<QString> ofPath(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // The file at the path is what was hashed when its identity is one already known: no
    // need to open it.
    struct stat info {};
    // lstat describes a link itself, not its target, so a link gets no identity here and
    // O_NOFOLLOW refuses it below.
    const auto identity = ::lstat(name.constData(), &info) == 0 ? identityOf(info) : std::nullopt;
    if (auto known = identity ? cached(*identity) : std::nullopt)
        return known;
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; ofDescriptor then
    // turns away whatever is no regular file.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The identity is taken again from the descriptor, since the path may name another file by
    // now.
    const std::optional<QString> digest = ofDescriptor(fd);
    ::close(fd);
    return digest;
}

} // namespace tarnwick::FileDigests
