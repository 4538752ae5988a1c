#include "TarnwickApp/Look/FocusRing.h"

#include "TarnwickApp/Look/Theme.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace tarnwick {

namespace {

constexpr qreal ringWidth = 2.0;
const char* const fromKeyboard = "tarnwickFocusFromKeyboard";

// Notes the reason of each focus change; the window coming back or a menu closing returns
// the focus as it was.
class FocusTracker final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                watched->setProperty(fromKeyboard, isKeyboardFocusReason(reason));
        }
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            static_cast<QWidget*>(watched)->update();
        return false;
    }
};

} // namespace

bool isKeyboardFocusReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

void trackFocusRing(QWidget* control) {
    control->installEventFilter(new FocusTracker(control));
}

bool showsFocusRing(const QWidget* control) {
    return control->hasFocus() && control->property(fromKeyboard).toBool();
}

void focusFromKeyboard(QWidget* control) {
    control->setProperty(fromKeyboard, true);
    control->setFocus(Qt::TabFocusReason);
    control->update();
}

void drawFocusRing(QPainter& painter, const QRectF& shape, qreal radius) {
    const qreal half = ringWidth / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0);
    painter.setPen(QPen(Theme::focus(), ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(half, half, -half, -half), radius - half, radius - half);
    painter.restore();
}

} // namespace tarnwick
