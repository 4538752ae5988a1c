#include "TarnwickApp/Look/BusyIndicator.h"

#include "TarnwickApp/Look/Theme.h"

#include <QPainter>
#include <QTimer>

namespace tarnwick {

namespace {

constexpr int side = 14;
constexpr int stepDegrees = 30;
constexpr int stepMilliseconds = 80;

} // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setFixedSize(side, side);
    timer_->setInterval(stepMilliseconds);
    connect(timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + stepDegrees) % 360;
        update();
    });
}

QSize BusyIndicator::sizeHint() const {
    return {side, side};
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(Theme::border(), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Theme::muted(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise.
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void BusyIndicator::showEvent(QShowEvent*) {
    timer_->start();
}

void BusyIndicator::hideEvent(QHideEvent*) {
    timer_->stop();
}

} // namespace tarnwick
