#pragma once

class QWidget;

namespace tarnwick {

// How a label presents itself to assistive technology.
enum class LabelPresence { text, heading, hidden };

// Presents the label (a text or a symbol) as `presence` says. A text that draws itself speaks
// as Qt's own labels do, with its text as plain text, which it reads from the text it draws.
void presentAs(QWidget* label, LabelPresence presence);
// Has assistive technology ask the label's interfaces here; once for all labels.
void presentLabels();

} // namespace tarnwick
