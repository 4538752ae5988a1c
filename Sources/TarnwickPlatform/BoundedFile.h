#pragma once

#include <QByteArray>
#include <QString>

namespace tarnwick {

// What reading a small file found. A FIFO, a device or a folder in a file's place never
// blocks the read nor fills memory: it is `unusable`, like a file above the size limit.
struct BoundedRead {
    enum class Kind { absent, content, unusable, unreadable };
    Kind kind;
    QByteArray content;
};

enum class LastLink { follow, refuse };

// The whole content of a regular file of at most `limit` bytes. With `LastLink::refuse` a
// symbolic link as the last path component is `unreadable`, and so is a path that does not
// name exactly the file the system's bytes named (see FileName::isExact).
BoundedRead readBoundedFile(const QString& path, qint64 limit, LastLink last = LastLink::follow);

} // namespace tarnwick
