#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

// The user-perceived characters (extended grapheme clusters) of a text, each as its own text.
QStringList graphemes(const QString& text);

} // namespace tarnwick
