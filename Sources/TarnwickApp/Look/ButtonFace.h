#pragma once

#include <QColor>
#include <QSize>

class QPushButton;

namespace tarnwick {

// What a button draws in one state; an invalid edge colour draws no edge.
struct ButtonFace {
    QColor fill;
    QColor edge;
    QColor text;
    qreal opacity = 1.0;
};

struct ButtonState {
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;
};

ButtonFace primaryFace(ButtonState state);
ButtonFace secondaryFace(ButtonState state, bool destructive);

// The colour `progress` of the way from `from` to `to`.
QColor blend(const QColor& from, const QColor& to, qreal progress);
// The room `button`'s icon, when it has one, and its text take side by side.
QSize buttonContent(const QPushButton* button);
// Draws `button` as a rounded rectangle of the shared radius with an inset edge and its
// icon, in the text's colour, and text centred.
void drawButton(QPushButton* button, const ButtonFace& face);

} // namespace tarnwick
