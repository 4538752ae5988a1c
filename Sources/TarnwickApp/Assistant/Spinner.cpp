#include "TarnwickApp/Assistant/Spinner.h"

#include <QPainter>

namespace tarnwick {
namespace {
constexpr int dots = 8;
}

Spinner::Spinner(QColor color, int side, QWidget* parent)
    : QWidget(parent), color_(color), side_(side) {
    setFixedSize(side, side);
    setAccessibleName(QString());
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % dots;
        update();
    });
}

QSize Spinner::sizeHint() const {
    return {side_, side_};
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal dot = side_ / 7.0;
    for (int i = 0; i < dots; ++i) {
        // The dot at the current step is the darkest; the others fade behind it.
        QColor shade = color_;
        shade.setAlphaF(0.25 + 0.75 * ((i - step_ + dots) % dots) / (dots - 1.0));
        painter.setBrush(shade);
        painter.save();
        painter.rotate(360.0 * i / dots);
        painter.drawEllipse(QPointF(0, -side_ / 2.0 + dot), dot, dot);
        painter.restore();
    }
}

void Spinner::showEvent(QShowEvent*) {
    timer_.start();
}

void Spinner::hideEvent(QHideEvent*) {
    timer_.stop();
}

} // namespace tarnwick
