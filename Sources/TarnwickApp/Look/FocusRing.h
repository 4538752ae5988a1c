#pragma once

#include <QRectF>
#include <Qt>

class QPainter;
class QWidget;

namespace tarnwick {

// Whether a focus change for `reason` came from the keyboard: Tab, Shift+Tab or a shortcut.
bool isKeyboardFocusReason(Qt::FocusReason reason);
// Has `control` note how it gets the focus and redraw when it gets or loses it.
void trackFocusRing(QWidget* control);
// Whether a tracked `control` shows the focus ring: it has the keyboard focus and got it
// from the keyboard (Tab or a shortcut), not from a click.
bool showsFocusRing(const QWidget* control);
// Gives a tracked `control` the focus as the keyboard does, so that it shows its ring; also
// while its window is not active yet, for the window to bring it back ringed when it becomes
// active.
void focusFromKeyboard(QWidget* control);
// Draws the 2-point focus ring inside `shape`, a rounded rectangle of `radius`.
void drawFocusRing(QPainter& painter, const QRectF& shape, qreal radius);

} // namespace tarnwick
