#include "TarnwickApp/Assistant/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

namespace tarnwick {

namespace {
constexpr qreal radius = 8;
}

RoundedPanel::RoundedPanel(QColor fill, std::optional<QColor> edge, QWidget* parent)
    : QWidget(parent), fill_(fill), edge_(edge) {}

void RoundedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, fill_);
    if (edge_) {
        painter.setPen(QPen(*edge_, 1));
        painter.drawPath(path);
    }
}

} // namespace tarnwick
