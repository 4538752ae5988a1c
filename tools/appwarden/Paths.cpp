#include "Paths.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tarnwick {
namespace {

std::optional<std::string> currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    if (!getcwd(buffer.data(), buffer.size())) {
        return std::nullopt;
    }
    return std::string(buffer.data());
}

std::optional<std::string> homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::string(home);
    }
    const passwd* entry = getpwuid(getuid());
    if (entry && entry->pw_dir && *entry->pw_dir) {
        return std::string(entry->pw_dir);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> standardizedPath(std::string_view path) {
    std::string absolute(path);
    if (!path.starts_with('/')) {
        const std::optional<std::string> current = currentDirectory();
        if (!current) {
            return std::nullopt;
        }
        absolute = *current + '/' + absolute;
    }
    std::vector<std::string_view> parts;
    std::string_view rest = absolute;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    std::string result;
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    return result.empty() ? std::string("/") : result;
}

std::optional<std::string> homeApplications() {
    const std::optional<std::string> home = homeFolder();
    if (!home) {
        return std::nullopt;
    }
    const std::optional<std::string> folder = standardizedPath(*home + "/Applications");
    if (!folder) {
        return std::nullopt;
    }
    return *folder + '/';
}

std::string pathExtension(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return {};
    }
    return std::string(name.substr(dot + 1));
}

std::string resolvedPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) {
        return path;
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool isInside(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() + 1 && path.starts_with(folder) &&
           path[folder.size()] == '/';
}

} // namespace tarnwick
