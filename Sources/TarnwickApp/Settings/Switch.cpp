#include "TarnwickApp/Settings/Switch.h"

#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace tarnwick {

namespace {

constexpr QSize track{32, 18};
constexpr int knobInset = 2;
constexpr int titleGap = 8;

} // namespace

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFont(tarnwick::font(TextStyle::body));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    trackFocusRing(this);
}

QSize Switch::sizeHint() const {
    const QFontMetrics metrics(font());
    return {track.width() + titleGap + metrics.horizontalAdvance(text()),
            std::max(track.height(), metrics.height())};
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0.5, (height() - track.height()) / 2.0 + 0.5, track.width() - 1,
                      track.height() - 1);
    const qreal radius = body.height() / 2;
    painter.setPen(QPen(isChecked() ? Theme::accentHover() : Theme::borderStrong(), 1));
    painter.setBrush(isChecked() ? Theme::accent() : Theme::border());
    painter.drawRoundedRect(body, radius, radius);

    const qreal knob = body.height() - 2 * knobInset;
    const qreal x = isChecked() ? body.right() - knobInset - knob : body.left() + knobInset;
    painter.setPen(QPen(Theme::borderStrong(), 0.5));
    painter.setBrush(Theme::raised());
    painter.drawEllipse(QRectF(x, body.top() + knobInset, knob, knob));

    if (showsFocusRing(this))
        drawFocusRing(painter, body.adjusted(-0.5, -0.5, 0.5, 0.5), radius + 0.5);
    painter.setPen(isEnabled() ? Theme::text() : Theme::muted());
    painter.drawText(QRect(track.width() + titleGap, 0, width(), height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace tarnwick
