#include "TarnwickApp/Look/FocusInView.h"

#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Text/ScrollReveal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>

namespace tarnwick {

FocusInView::FocusInView(QAbstractScrollArea* area) : QObject(area), area_(area) {
    qApp->installEventFilter(this);
}

bool FocusInView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const bool byKeys = isKeyboardFocusReason(static_cast<QFocusEvent*>(event)->reason());
        if (byKeys && area_->viewport()->isAncestorOf(widget))
            revealInScrollArea(area_, widget, widget->rect());
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
