#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace tarnwick {

// The only value types a result line carries: texts, integers and flags.
using JsonValue = std::variant<std::string, std::int64_t, bool>;
// std::map keeps the keys in ascending order, which is the order the line prints them in.
using JsonObject = std::map<std::string, JsonValue>;
using LinePrinter = std::function<void(const JsonObject&)>;

// Compact JSON with sorted keys, without the line feed. Invalid UTF-8 in a text becomes
// U+FFFD, so a line can always be formed.
std::string jsonText(const JsonObject& object);

// Writes one line to standard output and flushes it at once.
void emit(const JsonObject& object);

} // namespace tarnwick
