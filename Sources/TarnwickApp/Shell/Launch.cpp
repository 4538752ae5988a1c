#include "TarnwickApp/Shell/Launch.h"

#include "TarnwickApp/Look/WindowStyle.h"

#include <QApplication>
#include <QIcon>

namespace tarnwick {

QIcon applicationIcon() {
    return QIcon(QStringLiteral(":/" TARNWICK_BUNDLE_ID ".svg"));
}

void setUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Project Tarnwick"));
    // Launchers match windows, autostart entries and badges to the application by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARNWICK_BUNDLE_ID));
    QApplication::setWindowIcon(applicationIcon());
    applyApplicationLook(app);
}

} // namespace tarnwick
