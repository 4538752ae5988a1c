#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tarnwick {

struct Command {
    enum class Kind { version, watch, status, open, quit, invalid };
    Kind kind = Kind::invalid;
    std::string path;
    bool background = false;
    std::string pidText;

    bool operator==(const Command&) const = default;
};

// The command line including the program's own name first.
Command parseCommandLine(const std::vector<std::string>& args);

// A 32-bit signed decimal: an optional sign and one or more ASCII digits, nothing else.
std::optional<pid_t> parsePid(std::string_view text);

} // namespace tarnwick
