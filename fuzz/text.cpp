// Texts from outside through the text rules: placeholders and user-perceived characters.
#include "TarnwickCore/Secrets/SecretText.h"
#include "TarnwickCore/Text/Graphemes.h"
#include "TarnwickCore/Text/Localization.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tarnwick::Localization::fill(text, {{QStringLiteral("b"), QStringLiteral("{b}")}});
    for (const QString& character : tarnwick::graphemes(text)) {
        if (character.front().isLowSurrogate() || character.back().isHighSurrogate())
            __builtin_trap();
    }
    tarnwick::Phrase::normalized(text);
    return 0;
}
