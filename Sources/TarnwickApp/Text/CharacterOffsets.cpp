#include "TarnwickApp/Text/CharacterOffsets.h"

#include <algorithm>

namespace tarnwick {

CharacterOffsets::CharacterOffsets(QStringView text) : units_(int(text.size())) {
    // A lone surrogate is a character of its own, as a text view counts it.
    for (int at = 0; at + 1 < units_; ++at) {
        if (text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
            pairs_.push_back(at++);
    }
}

int CharacterOffsets::toCharacters(int units) const {
    units = std::clamp(units, 0, units_);
    const auto before = std::lower_bound(pairs_.cbegin(), pairs_.cend(), units);
    return units - int(before - pairs_.cbegin());
}

int CharacterOffsets::toUnits(int characters) const {
    characters = std::clamp(characters, 0, characterCount());
    // The pairs before the character: those whose own character comes before it.
    int low = 0;
    int high = int(pairs_.size());
    while (low < high) {
        const int middle = (low + high) / 2;
        if (pairs_[size_t(middle)] - middle < characters)
            low = middle + 1;
        else
            high = middle;
    }
    return characters + low;
}

} // namespace tarnwick
