#pragma once

#include <QLabel>
#include <QTextEdit>

namespace tarnwick {

// A read-only text view that shows a label's text as the label shows it: its width, font,
// colour, alignment, wrapping and interaction, as tall as its text. What a label does with
// its text is checked against what this view does.
QTextEdit* referenceView(const QLabel* label, QWidget* parent);

} // namespace tarnwick
