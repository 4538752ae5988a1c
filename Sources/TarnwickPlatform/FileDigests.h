#pragma once

#include <QString>

#include <optional>

namespace tarnwick::FileDigests {

// The SHA-256 (hex) of a file's bytes, remembered per file identity: device, inode, size and
// modification and change times. A file whose identity is unchanged since it was last hashed
// is not read again; any write to it, a rename over it or a change of its times gives it
// another identity, and it is hashed afresh.

// The digest of the regular file at `path`, opened without following a final link; nothing
// when it cannot be read.
std::optional<QString> ofPath(const QString& path);
// The digest of the open regular file `fd`, read from its start without moving its offset.
std::optional<QString> ofDescriptor(int fd);

} // namespace tarnwick::FileDigests
