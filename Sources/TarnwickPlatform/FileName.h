#pragma once

#include <QString>

namespace tarnwick::FileName {

// Whether the path names exactly the file the system's bytes named. A name that is not valid
// UTF-8 is decoded with U+FFFD in place of its bad bytes, and that text leads to another file
// or none; a name that truly holds U+FFFD cannot be told apart from it, so it counts as
// inexact too. Such a path is refused wherever a program would be run or written down by it.
bool isExact(const QString& path);

} // namespace tarnwick::FileName
