#pragma once

class QApplication;
class QWidget;

namespace tarnwick {

// The light look of the whole application: the Fusion style with a fixed palette from Theme,
// so every desktop theme looks the same.
void applyApplicationLook(QApplication& app);
// The root style of the assistant, settings and dashboard windows: Theme.bg behind the
// content, Theme.text as foreground, Theme.focus as tint, a Theme.panel toolbar.
void applyWindowStyle(QWidget* window);

} // namespace tarnwick
