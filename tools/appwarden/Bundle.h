#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The bundle identifier in the bundle's Contents/Info.plist, when it is a non-empty text.
std::optional<std::string> bundleIdentifier(const std::string& bundle);

// The path of the bundle's executable: Contents/bin/ and the plain file name that the
// Info.plist names, so that a bundle cannot point its launch outside itself; a name holding
// U+0000 is refused, as the launch would cut it there.
std::optional<std::string> bundleExecutable(const std::string& bundle);

// The nearest folder above path whose name has the extension "app".
std::optional<std::string> enclosingBundle(std::string_view path);

} // namespace tarnwick
