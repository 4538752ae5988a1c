#pragma once

#include <QRect>

class QAbstractScrollArea;
class QWidget;

namespace tarnwick {

// Scrolls `area` the least distance that shows `rect`, given in `widget`'s coordinates, with a
// little room around it, or its top edge when it is taller than the visible area: for a widget
// brought into sight, or a control that keeps a part of itself in sight, such as a caret.
void revealInScrollArea(QAbstractScrollArea* area, const QWidget* widget, const QRect& rect);

} // namespace tarnwick
