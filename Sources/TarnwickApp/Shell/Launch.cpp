#include "TarnwickApp/Shell/Launch.h"

#include "TarnwickApp/Look/WindowStyle.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>

namespace tarnwick {

QIcon applicationIcon() {
    return QIcon(QStringLiteral(":/" TARNWICK_BUNDLE_ID ".svg"));
}

void setUpApplication(QApplication& app) {
    // The web engine describes its graphics set-up at every start, which concerns nobody
    // starting the application from a terminal; QT_LOGGING_RULES still shows it, as its rules
    // come after these.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication::setApplicationName(QStringLiteral("Project Tarnwick"));
    // Launchers match windows, autostart entries and badges to the application by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARNWICK_BUNDLE_ID));
    QApplication::setWindowIcon(applicationIcon());
    applyApplicationLook(app);
}

} // namespace tarnwick
