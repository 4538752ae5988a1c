#include "TarnwickApp/Text/ScrollReveal.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace tarnwick {
namespace {

// Room kept between what is revealed and the edge of the visible area.
constexpr int margin = 8;

// How far to move a span [start, end) so that it lies within [0, length).
int distance(int start, int end, int length) {
    if (end - start > length || start < 0)
        return start;
    if (end > length)
        return end - length;
    return 0;
}

} // namespace

void revealInScrollArea(QAbstractScrollArea* area, const QWidget* widget, const QRect& rect) {
    const QWidget* viewport = area->viewport();
    const QRect shown(widget->mapTo(viewport, rect.topLeft()), rect.size());
    const QRect wanted = shown.adjusted(-margin, -margin, margin, margin);
    QScrollBar* vertical = area->verticalScrollBar();
    vertical->setValue(vertical->value() +
                       distance(wanted.top(), wanted.top() + wanted.height(), viewport->height()));
    QScrollBar* horizontal = area->horizontalScrollBar();
    horizontal->setValue(horizontal->value() + distance(wanted.left(),
                                                        wanted.left() + wanted.width(),
                                                        viewport->width()));
}

} // namespace tarnwick
