#include "TarnwickCore/Secrets/SecretText.h"

#include "TarnwickCore/Text/Graphemes.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Every scalar of both classes lies in the Basic Multilingual Plane, so one QChar is one
// scalar here.
bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isWhiteSpaceOrLineBreak(QChar c) {
    return isSpaceOrTab(c) || isLineBreak(c);
}

template <typename Predicate> QString trimmed(const QString& text, Predicate inClass) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && inClass(text.at(begin)))
        ++begin;
    while (end > begin && inClass(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// A character is a line break when its first scalar is one.
bool hasLineBreak(const QStringList& characters) {
    return std::any_of(characters.cbegin(), characters.cend(),
                       [](const QString& character) { return isLineBreak(character.front()); });
}

} // namespace

std::optional<SecretValue::Problem> SecretValue::problem(const QString& value) {
    const QString withoutSpaces = trimmed(value, isSpaceOrTab);
    if (withoutSpaces.isEmpty())
        return Problem::empty;
    const QString inner = trimmed(withoutSpaces, isLineBreak);
    if (hasLineBreak(graphemes(inner)))
        return Problem::lineBreak;
    return std::nullopt;
}

std::optional<QString> Phrase::normalized(const QString& phrase) {
    const QString result = trimmed(phrase, isWhiteSpaceOrLineBreak);
    const QStringList parts = graphemes(result);
    if (parts.size() < minimum || parts.size() > maximum)
        return std::nullopt;
    if (hasLineBreak(parts))
        return std::nullopt;
    return result;
}

} // namespace tarnwick
