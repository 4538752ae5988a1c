#include "TarnwickApp/Shell/Launch.h"

#include "TarnwickApp/Dashboard/EngineSwitches.h"
#include "TarnwickApp/Look/WindowStyle.h"

#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>

namespace tarnwick {
namespace {

// The web engine's own processes write their log straight to standard error, transient
// failures they recover from included. It shows what is fatal only, unless the logging rules
// enable this category's warnings or the engine's own switches set the level.
Q_LOGGING_CATEGORY(webEngineLog, "tarnwick.webengine", QtCriticalMsg)

void quietWebEngineLog() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (webEngineLog().isWarningEnabled() || flags.contains("--log-level"))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", withSwitch(flags, QByteArrayLiteral("--log-level=3")));
}

} // namespace

QIcon applicationIcon() {
    return QIcon(QStringLiteral(":/" TARNWICK_BUNDLE_ID ".svg"));
}

void setUpApplication(QApplication& app) {
    // The web engine describes its graphics set-up at every start, and the Wayland platform
    // reports the compositor's every focus change that it did not expect (closing a focused
    // menu, say): neither concerns anybody starting the application from a terminal.
    // QT_LOGGING_RULES still shows them, as its rules come after these.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.info=false\nqt.qpa.wayland.warning=false"));
    quietWebEngineLog();
    QApplication::setApplicationName(QStringLiteral("Project Tarnwick"));
    // Launchers match windows, autostart entries and badges to the application by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARNWICK_BUNDLE_ID));
    QApplication::setWindowIcon(applicationIcon());
    applyApplicationLook(app);
}

} // namespace tarnwick
