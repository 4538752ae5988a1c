#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick {

// The most nodes an Info.plist may hold, counting an object every time a container refers to
// it, and the deepest nesting of arrays and dictionaries; real ones stay far below both.
inline constexpr std::size_t maximumInfoNodes = 200'000;
inline constexpr int maximumInfoDepth = 128;

// False for a binary property list that leaves those bounds, refers outside itself, has a key
// that is not a text or a text holding U+0000. The property-list library copies an object for
// every reference to it and recurses into every level, so such a list of a few hundred bytes
// would cost it exponential time, and a deep one its stack. Other bytes are left to it.
bool infoListWithinBounds(std::string_view bytes);

} // namespace tarnwick
