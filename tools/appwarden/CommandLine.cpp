#include "CommandLine.h"

#include <cstdint>

namespace tarnwick {

Command parseCommandLine(const std::vector<std::string>& args) {
    using Kind = Command::Kind;
    if (args.size() == 2 && args[1] == "--version") {
        return {Kind::version, {}, false, {}};
    }
    if (args.size() == 2 && args[1] == "watch") {
        return {Kind::watch, {}, false, {}};
    }
    if (args.size() == 4 && args[1] == "quit") {
        return {Kind::quit, args[2], false, args[3]};
    }
    const bool background = args.size() == 4 && args[1] == "open" && args[3] == "--background";
    if (!background && args.size() != 3) {
        return {};
    }
    if (args[1] == "status" || args[1] == "open") {
        return {args[1] == "open" ? Kind::open : Kind::status, args[2], background, {}};
    }
    return {};
}

std::optional<pid_t> parsePid(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || negative)) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > std::int64_t{INT32_MAX} + 1) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<pid_t>(value);
}

} // namespace tarnwick
