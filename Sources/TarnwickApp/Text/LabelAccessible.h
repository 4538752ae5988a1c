#pragma once

class QLabel;

namespace tarnwick {

// How a label presents itself to assistive technology.
enum class LabelPresence { text, heading, hidden };

// Presents the label as `presence` says. A label that draws its own text speaks as Qt's own
// labels do, with its text as plain text, which it reads from the text it draws.
void presentAs(QLabel* label, LabelPresence presence);
// Has assistive technology ask the label's interfaces here; once for all labels.
void presentLabels();

} // namespace tarnwick
