#include "Bundle.h"

#include "InfoListBounds.h"
#include "Paths.h"

#include <fcntl.h>
#include <memory>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {
namespace {

// An Info.plist is a few kilobytes; anything far larger is not one.
constexpr off_t maximumInfoSize = 1 << 20;

// Only a regular file is read, so that a pipe or device in a bundle cannot stall the tool.
std::optional<std::string> fileContents(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    std::optional<std::string> contents;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maximumInfoSize) {
        contents.emplace(static_cast<std::size_t>(status.st_size), '\0');
        const ssize_t count = read(fd, contents->data(), contents->size());
        contents->resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    close(fd);
    return contents;
}

std::optional<std::string> infoText(const std::string& bundle, const char* key) {
    const std::optional<std::string> contents = fileContents(bundle + "/Contents/Info.plist");
    if (!contents || contents->empty() || !infoListWithinBounds(*contents)) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(contents->data(), static_cast<uint32_t>(contents->size()), &root);
    const std::unique_ptr<void, decltype(&plist_free)> owner(root, &plist_free);
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        return std::nullopt;
    }
    plist_t item = plist_dict_get_item(root, key);
    if (!item || plist_get_node_type(item) != PLIST_STRING) {
        return std::nullopt;
    }
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(item, &length);
    if (!text || length == 0) {
        return std::nullopt;
    }
    return std::string(text, length);
}

} // namespace

std::optional<std::string> bundleIdentifier(const std::string& bundle) {
    return infoText(bundle, "CFBundleIdentifier");
}

std::optional<std::string> bundleExecutable(const std::string& bundle) {
    const std::optional<std::string> name = infoText(bundle, "CFBundleExecutable");
    if (!name || *name == "." || *name == ".." || name->find('/') != std::string::npos ||
        name->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return bundle + "/Contents/bin/" + *name;
}

std::optional<std::string> enclosingBundle(std::string_view path) {
    std::size_t slash = path.rfind('/');
    while (slash != std::string_view::npos && slash > 0) {
        const std::string_view folder = path.substr(0, slash);
        if (pathExtension(folder) == "app") {
            return std::string(folder);
        }
        slash = folder.rfind('/');
    }
    return std::nullopt;
}

} // namespace tarnwick
