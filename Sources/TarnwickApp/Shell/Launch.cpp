#include "TarnwickApp/Shell/Launch.h"

#include "TarnwickApp/Look/WindowStyle.h"

#include <QApplication>

namespace tarnwick {

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Project Tarnwick"));
    // Launchers match windows, autostart entries and badges to the application by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARNWICK_BUNDLE_ID));
    applyApplicationLook(app);
}

} // namespace tarnwick
