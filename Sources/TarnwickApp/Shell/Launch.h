#pragma once

class QApplication;

namespace tarnwick {

// The application's name, its desktop file name and the shared look, before any window.
void setUpApplication(QApplication& app);

} // namespace tarnwick
