#pragma once

class QApplication;
class QIcon;

namespace tarnwick {

// The application's own icon, built into the program.
QIcon applicationIcon();

// The application's name, its desktop file name, its icon and the shared look, before any
// window.
void setUpApplication(QApplication& app);

} // namespace tarnwick
