#pragma once

#include <QFont>

namespace tarnwick {

// The text styles of every screen, scaled from the desktop's default font as body.
enum class TextStyle { body, callout, caption, title2, title3, monospacedCaption };

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
// Every digit and letter takes the same advance, as in a monospaced face.
bool hasEvenAdvances(const QFont& font);
// A fixed size in points (the 28, 40 and 44 point texts), in the body font's family.
QFont fixedFont(qreal points, QFont::Weight weight = QFont::Normal, bool monospaced = false);

} // namespace tarnwick
