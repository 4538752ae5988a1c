#include "TarnwickApp/Look/ButtonFace.h"

#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickCore/Palette/Palette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr int iconSpacing = 6;

// The icon stands as tall as a line of the button's text.
int iconSide(const QPushButton* button) {
    return button->icon().isNull() ? 0 : QFontMetrics(button->font()).height();
}

QSize textSize(const QPushButton* button) {
    return QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text());
}

} // namespace

ButtonFace primaryFace(ButtonState state) {
    if (!state.enabled)
        return {Theme::raised(), Theme::border(), Theme::muted()};
    const bool lit = state.hovered || state.pressed;
    return {lit ? Theme::accentHover() : Theme::accent(), QColor(), Theme::onAccent()};
}

ButtonFace secondaryFace(ButtonState state, bool destructive) {
    if (!state.enabled)
        return {Theme::panel(), Theme::border(), Theme::muted(), 0.55};
    const bool lit = state.hovered || state.pressed;
    const QColor negative = toneColor(Tone::negative);
    return {lit ? Theme::raised() : Theme::panel(), destructive ? negative : Theme::borderStrong(),
            destructive ? negative : Theme::text()};
}

QColor blend(const QColor& from, const QColor& to, qreal progress) {
    const auto mix = [progress](int a, int b) { return qRound(a + (b - a) * progress); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

QSize buttonContent(const QPushButton* button) {
    const QSize text = textSize(button);
    const int side = iconSide(button);
    if (side == 0)
        return text;
    const int spacing = button->text().isEmpty() ? 0 : iconSpacing;
    return {side + spacing + text.width(), std::max(side, text.height())};
}

void drawButton(QPushButton* button, const ButtonFace& face) {
    QPainter painter(button);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(face.opacity);
    // The edge is drawn inside the shape: its centre line runs half a point in.
    const bool edged = face.edge.isValid();
    const qreal inset = edged ? 0.5 : 0.0;
    const QRectF shape = QRectF(button->rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(edged ? QPen(face.edge, 1.0) : Qt::NoPen);
    painter.setBrush(face.fill);
    painter.drawRoundedRect(shape, Palette::radiusControl, Palette::radiusControl);
    if (showsFocusRing(button))
        drawFocusRing(painter, button->rect(), Palette::radiusControl);
    QRect content(QPoint(), buttonContent(button));
    content.moveCenter(button->rect().center());
    if (const int side = iconSide(button); side > 0) {
        const QRect icon(content.left(), content.center().y() - side / 2, side, side);
        painter.drawPixmap(icon, tinted(button->icon(), side, face.text));
        content.setLeft(icon.right() + 1 + iconSpacing);
    }
    painter.setPen(face.text);
    painter.setFont(button->font());
    painter.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, button->text());
}

} // namespace tarnwick
