#pragma once

#include "TarnwickApp/Text/WrappingLabel.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace tarnwick {

// A wrapping label that shows its text as plain text, never as markup, since screens fill
// labels with what the engine sent. A selectable one can be selected and copied.
WrappingLabel* textLabel(const QFont& font, const QColor& color, bool selectable,
                         QWidget* parent = nullptr);
// The colour of a widget's own text.
void setTextColor(QWidget* widget, const QColor& color);
// Tells assistive technology that the label heads what follows it.
void markAsHeading(WrappingLabel* label);
// Keeps the label from assistive technology, for a text that the next element speaks for, or
// for a symbol that only decorates.
void hideFromAccessibility(QWidget* label);

} // namespace tarnwick
