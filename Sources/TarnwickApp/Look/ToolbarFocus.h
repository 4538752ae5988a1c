#pragma once

class QToolBar;
class QWidget;

namespace tarnwick {

// The corner radius of the focus ring on a toolbar's buttons.
constexpr double toolbarRingRadius = 6;

// Has every button of `toolbar` take the focus by Tab and show the shared focus ring in place
// of the style's own frame. A toolbar's buttons take no focus of their own; call it again after
// adding an action.
void letToolbarTakeFocus(QToolBar& toolbar);
// Gives the focus, ringed, to the first button of `toolbar` that Tab reaches now; false when
// none is enabled.
bool focusFirstButton(QToolBar& toolbar);
// The same for the first such button after `control`, a button of `toolbar`.
bool focusButtonAfter(QToolBar& toolbar, QWidget* control);

} // namespace tarnwick
