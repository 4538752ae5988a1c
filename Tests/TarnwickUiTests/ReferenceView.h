#pragma once

#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QTextEdit>

namespace tarnwick {

// A read-only text view that shows a label's text as the label shows it: its width, font,
// colour, alignment, wrapping and interaction, as tall as its text, the text given to the label
// in `format`, each of its lines a paragraph. What a label does with its text is checked against
// what this view does.
QTextEdit* referenceView(const WrappingLabel* label, Format format, QWidget* parent);

} // namespace tarnwick
