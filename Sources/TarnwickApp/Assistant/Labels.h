#pragma once

#include "TarnwickApp/Look/Labels.h"

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace tarnwick {

// How a label shows its text: as received (engine texts), or as the rich text that
// `rendered` makes.
enum class Format { plain, rendered };

// A word-wrapped label in a font and colour; a selectable one can be selected and copied
// with mouse and keyboard.
WrappingLabel* makeLabel(const QString& text, Format format, const QFont& font, const QColor& color,
                         bool selectable, QWidget* parent);
// A described system symbol, tinted, at the height of `font`'s text; hidden from
// accessibility.
QLabel* makeSymbol(const QString& name, const QColor& tint, const QFont& font, QWidget* parent);
void setSymbol(QLabel* label, const QString& name, const QColor& tint, const QFont& font);

} // namespace tarnwick
