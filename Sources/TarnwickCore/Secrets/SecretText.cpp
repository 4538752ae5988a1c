#include "TarnwickCore/Secrets/SecretText.h"

#include "TarnwickCore/Text/CharacterClasses.h"
#include "TarnwickCore/Text/Graphemes.h"

#include <algorithm>

namespace tarnwick {

namespace {

bool isWhiteSpaceOrLineBreak(QChar c) {
    return isSpaceOrTab(c) || isLineBreak(c);
}

// A character is a line break when its first scalar is one.
bool hasLineBreak(const QStringList& characters) {
    return std::any_of(characters.cbegin(), characters.cend(),
                       [](const QString& character) { return isLineBreak(character.front()); });
}

} // namespace

// Works on views of the key only: a copy would outlive the key in freed memory. A line-break
// scalar always begins a character of its own (or is the LF of CR LF, whose CR is one), so
// looking at scalars finds the same breaks as looking at characters.
std::optional<SecretValue::Problem> SecretValue::problem(const QString& value) {
    const QStringView withoutSpaces = trimmed(value, isSpaceOrTab);
    if (withoutSpaces.isEmpty())
        return Problem::empty;
    const QStringView inner = trimmed(withoutSpaces, isLineBreak);
    if (std::any_of(inner.begin(), inner.end(), isLineBreak))
        return Problem::lineBreak;
    return std::nullopt;
}

std::optional<QString> Phrase::normalized(const QString& phrase) {
    const QString result = trimmed(phrase, isWhiteSpaceOrLineBreak).toString();
    const QStringList parts = graphemes(result);
    if (parts.size() < minimum || parts.size() > maximum)
        return std::nullopt;
    if (hasLineBreak(parts))
        return std::nullopt;
    return result;
}

} // namespace tarnwick
