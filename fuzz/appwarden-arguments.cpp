// appwarden's command line: one argument for each NUL-ended piece of the input, as the kernel
// hands them over, through the parser and the reading of the path and process identifier.
#include "CommandLine.h"
#include "Paths.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> arguments(std::string_view input) {
    std::vector<std::string> args{"appwarden"};
    while (!input.empty()) {
        const std::size_t end = input.find('\0');
        args.emplace_back(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    }
    return args;
}

// Absolute, with no empty, "." or ".." component and no trailing "/" but for the root.
bool standardized(const std::string& path) {
    if (path == "/") {
        return true;
    }
    return path.starts_with('/') && !path.ends_with('/') && path.find("//") == std::string::npos &&
           path.find("/./") == std::string::npos && path.find("/../") == std::string::npos &&
           !path.ends_with("/.") && !path.ends_with("/..");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarnwick::Command command = tarnwick::parseCommandLine(
        arguments(std::string_view(reinterpret_cast<const char*>(data), size)));
    if (const std::optional<std::string> path = tarnwick::standardizedPath(command.path)) {
        if (!standardized(*path)) {
            __builtin_trap();
        }
        tarnwick::pathExtension(*path);
    }
    if (const std::optional<pid_t> pid = tarnwick::parsePid(command.pidText)) {
        if (tarnwick::parsePid(std::to_string(*pid)) != pid) {
            __builtin_trap();
        }
    }
    return 0;
}
