#include "TarnwickApp/Dashboard/LoadFailureCard.h"

#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

constexpr int padding = 24;
constexpr qreal cornerRadius = 16;

} // namespace

LoadFailureCard::LoadFailureCard(QWidget* parent)
    : QFrame(parent),
      title_(textLabel(tarnwick::font(TextStyle::title3, QFont::Bold), Theme::text(), false)),
      message_(textLabel(tarnwick::font(TextStyle::body), Theme::muted(), true)),
      reload_(new PrimaryButton()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(12);
    column->addWidget(title_);
    column->addWidget(message_);
    column->addWidget(reload_, 0, Qt::AlignLeft);
    setFixedWidth(420);
}

void LoadFailureCard::set(const QString& title, const QString& message, const QString& reload) {
    title_->setText(title);
    message_->setText(message);
    reload_->setText(reload);
}

void LoadFailureCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, Theme::raised());
    painter.setPen(QPen(Theme::border(), 1));
    painter.drawPath(shape);
}

} // namespace tarnwick
