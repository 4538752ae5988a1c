#include "TarnwickApp/Text/CharacterReference.h"

#include "TarnwickApp/Text/NamedReferences.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace tarnwick {
namespace {

QString character(char32_t point) {
    if (point == 0 || point > 0x10FFFF || QChar::isSurrogate(point))
        point = QChar::ReplacementCharacter;
    return QString::fromUcs4(&point, 1);
}

std::optional<QString> numeric(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    std::uint32_t point = 0;
    const char* last = digits.data() + digits.size();
    const auto [end, error] = std::from_chars(digits.data(), last, point, base);
    if (digits.empty() || end != last)
        return std::nullopt;
    // Too many digits for any character: no character either.
    return character(error == std::errc() ? char32_t(point) : 0);
}

std::optional<QString> named(std::string_view name) {
    const auto table = namedReferences();
    const auto found = std::lower_bound(
        table.begin(), table.end(), name,
        [](const NamedReference& entry, std::string_view wanted) { return entry.name < wanted; });
    if (found == table.end() || found->name != name)
        return std::nullopt;
    QString text = character(found->first);
    if (found->second != 0)
        text += character(found->second);
    return text;
}

} // namespace

std::optional<QString> decodedReference(QByteArrayView reference) {
    if (reference.size() < 3 || !reference.startsWith('&') || !reference.endsWith(';'))
        return std::nullopt;
    const std::string_view body(reference.data() + 1, size_t(reference.size() - 2));
    if (body.front() == '#')
        return numeric(body.substr(1));
    return named(body);
}

} // namespace tarnwick
