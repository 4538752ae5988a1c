#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

// An exclusive advisory lock (flock) on a lock file, held until the object ends. Processes and
// threads that take it on the same file wait for one another.
class FileLock {
public:
    // Creates the lock file (mode 0600) when missing and waits for the lock; nothing when the
    // file cannot be opened or locked.
    static std::optional<FileLock> exclusive(const QString& path);
    // As `exclusive`, but nothing at once when another holds the lock.
    static std::optional<FileLock> tryExclusive(const QString& path);

    FileLock(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    static std::optional<FileLock> take(const QString& path, int operation);

    int fd_;
};

} // namespace tarnwick
