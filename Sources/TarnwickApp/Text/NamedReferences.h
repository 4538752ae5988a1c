#pragma once

#include <span>
#include <string_view>

namespace tarnwick {

// One HTML5 named character reference: its name without "&" and ";", and the one or two
// characters it stands for (second is 0 for one).
struct NamedReference {
    std::string_view name;
    char32_t first;
    char32_t second;
};

// Every HTML5 named character reference, sorted by the bytes of its name.
std::span<const NamedReference> namedReferences();

} // namespace tarnwick
