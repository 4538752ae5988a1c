#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

// The user-perceived characters (extended grapheme clusters) of a text, each as its own text.
QStringList graphemes(const QString& text);

// True when a boundary that Qt 6.4's finder gives at `at` splits one character: it falls between
// the two halves of a surrogate pair, or between a character outside the Basic Multilingual
// Plane and a mark that follows it (a mark never begins a character).
bool splitsCharacter(const QString& text, qsizetype at);

} // namespace tarnwick
