#pragma once

class QWidget;

namespace tarnwick {

// Draws the shared frame around a text field (QLineEdit, QPlainTextEdit, QTextEdit): the
// panel fill and a 1-point edge, 2 points in the focus colour while the field has focus.
void fieldChrome(QWidget* field);

} // namespace tarnwick
