#pragma once

#include <QByteArray>

namespace tarnwick::PropertyList {

// The most nodes a property list may hold, counting an object every time a container refers
// to it, and the deepest nesting of arrays and dictionaries.
inline constexpr qsizetype maxNodes = 200'000;
inline constexpr int maxDepth = 128;

// True when the bytes stay within those bounds and, in a binary list, every reference lies in
// the file, every key is a text, and no text holds U+0000. Checked before the bytes are handed to
// the parser, whose work and stack grow with them.
bool withinBounds(const QByteArray& bytes);

} // namespace tarnwick::PropertyList
