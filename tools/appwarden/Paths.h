#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Absolute against the current directory, without ".", ".." or empty components and
// without a trailing "/" (except for the root itself); nothing for a relative path when
// the current directory cannot be had.
std::optional<std::string> standardizedPath(std::string_view path);

// The home folder's Applications folder with a trailing "/", when a home folder is known.
std::optional<std::string> homeApplications();

// The text after the last "." of the last component; a leading dot starts no extension.
std::string pathExtension(std::string_view path);

// The path with symbolic links resolved when it exists, else the path itself; running
// executables are always seen by their resolved path.
std::string resolvedPath(const std::string& path);

// Whether path lies strictly inside folder.
bool isInside(std::string_view path, std::string_view folder);

} // namespace tarnwick
