#include "TarnwickApp/Look/RingedToolButton.h"

#include "TarnwickApp/Look/FocusRing.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace tarnwick {

RingedToolButton::RingedToolButton(qreal radius, QWidget* parent)
    : QToolButton(parent), radius_(radius) {
    trackFocusRing(this);
}

void RingedToolButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_HasFocus;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    if (showsFocusRing(this))
        drawFocusRing(painter, QRectF(rect()), radius_);
}

} // namespace tarnwick
