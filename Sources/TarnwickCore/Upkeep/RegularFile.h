#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarnwick {

// The whole content of a small regular file, never through a symbolic link as its last
// component and never larger than `limit` bytes; nothing for anything else.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 limit);

} // namespace tarnwick
