#include "TarnwickApp/Assistant/SymbolButton.h"

#include <QPainter>

namespace tarnwick {
namespace {

// The padding of the secondary style around its label.
constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 5;

} // namespace

SymbolButton::SymbolButton(const QIcon& symbol, QWidget* parent)
    : SecondaryButton(QString(), false, parent) {
    setIcon(symbol);
}

QSize SymbolButton::sizeHint() const {
    const int side = fontMetrics().height();
    return {side + 2 * horizontalPadding, side + 2 * verticalPadding};
}

void SymbolButton::paintEvent(QPaintEvent* event) {
    SecondaryButton::paintEvent(event);
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.55);
    const int side = fontMetrics().height();
    const QRect area((width() - side) / 2, (height() - side) / 2, side, side);
    icon().paint(&painter, area);
}

} // namespace tarnwick
