/*
 * Answers from a table of ASCII separators filled on the first call; the bounds test comes before
 * the lookup, so characters from U+0080 up give false.
 */
#include "TarnwickApp/Text/WordSeparators.h"

#include <array>
#include <string_view>

namespace tarnwick {

bool separatesWords(QChar c) {
    static const std::array<bool, 128> separators = [] {
        std::array<bool, 128> table{};
        for (const char separator : std::string_view(".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\"))
            table[std::size_t(separator)] = true;
        return table;
    }();
    return c.unicode() < separators.size() && separators[c.unicode()];
}

} // namespace tarnwick
