#pragma once

#include <QStringView>

#include <vector>

namespace tarnwick {

// Positions in a text in characters (Unicode code points, as assistive technology counts
// them) and in the UTF-16 units the text is held in. Only where the characters outside the
// Basic Multilingual Plane stand is kept: a text of megabytes without them costs nothing per
// position, one with them a binary search.
class CharacterOffsets {
public:
    CharacterOffsets() = default;
    explicit CharacterOffsets(QStringView text);

    int characterCount() const { return units_ - int(pairs_.size()); }
    // The character that holds the unit at `units`; a position inside a pair is its character's.
    int toCharacters(int units) const;
    // Where the character at `characters` starts, in units; the text's ends beyond it.
    int toUnits(int characters) const;

private:
    int units_ = 0;
    // Where each surrogate pair starts, in units.
    std::vector<int> pairs_;
};

} // namespace tarnwick
