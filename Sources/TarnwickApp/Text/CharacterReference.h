#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tarnwick {

// The characters that an HTML character reference ("&amp;", "&#38;", "&#x26;") stands for,
// decoded as Markdown readers decode it: a numeric reference that names no character (zero,
// a surrogate, beyond U+10FFFF) gives U+FFFD; a name that HTML5 does not know gives nothing.
std::optional<QString> decodedReference(QByteArrayView reference);

} // namespace tarnwick
