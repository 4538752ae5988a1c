#include "TarnwickApp/Shell/ApplicationDelegate.h"

#include "TarnwickApp/Shell/ActivationToken.h"
#include "TarnwickApp/Shell/WindowRegistry.h"
#include "TarnwickApp/Upkeep/LoginItem.h"
#include "TarnwickApp/Upkeep/Updates.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <csignal>

namespace tarnwick {

ApplicationDelegate::ApplicationDelegate(AppContext context, const QStringList& arguments,
                                         QObject* parent)
    : QObject(parent), context_(context), launchedInBackground_(isBackgroundLaunch(arguments)) {
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &ApplicationDelegate::applicationStateChanged);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ApplicationDelegate::willTerminate);
}

bool ApplicationDelegate::isBackgroundLaunch(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("--background"));
}

void ApplicationDelegate::setOpenWindow(WindowOpener opener) {
    openWindow_ = std::move(opener);
}

void ApplicationDelegate::didFinishLaunching(const QByteArray& token) {
    // A peer that closes its end of a pipe must not end the whole application.
    std::signal(SIGPIPE, SIG_IGN);
    // Closing the last window never quits: the application keeps working without one.
    QApplication::setQuitOnLastWindowClosed(false);
    applyLoginItem();
    startUpdates();
    if (launchedInBackground_)
        holdInBackground();
    // The desktop opens the first scene's window at start, so what the dashboard does when it
    // is shown runs in every launch; during the hold the window never reaches the screen.
    if (context_.windows)
        context_.windows->showWithoutActivating(WindowRegistry::dashboard);
    if (launchedInBackground_)
        return;
    activateApplication();
    QTimer::singleShot(showDashboardMilliseconds, this, [this, token] { showDashboard(token); });
}

void ApplicationDelegate::applyLoginItem() {
    if (context_.loginItem)
        context_.loginItem->apply();
}

void ApplicationDelegate::startUpdates() {
    if (context_.updates)
        context_.updates->start();
}

// A staged update is installed once the application has gone, without reopening it.
void ApplicationDelegate::installStagedUpdate() {
    if (context_.updates)
        context_.updates->startAtQuit();
}

// The person switching to the application ends the hold. A window the hold is about to hide
// may take the focus as it is shown; that is not the person's doing.
void ApplicationDelegate::applicationStateChanged(Qt::ApplicationState state) {
    const QWidget* active = QApplication::activeWindow();
    if (state == Qt::ApplicationActive && active && active->isVisible() &&
        !backgroundHold_.hides(seen(active)))
        endBackgroundHold();
}

void ApplicationDelegate::reopen(const QByteArray& token) {
    endBackgroundHold();
    showDashboard(token);
}

void ApplicationDelegate::showDashboard() {
    bringDashboardBack();
    activateApplication();
}

void ApplicationDelegate::showDashboard(const QByteArray& token) {
    if (token.isEmpty())
        return showDashboard();
    // Showing the dashboard starts engine calls and the web engine's processes: the token is
    // handed over only for the activation itself.
    bringDashboardBack();
    activateWithToken(token, [this] { activateDashboard(); });
}

void ApplicationDelegate::bringDashboardBack() {
    const QList<QWidget*> windows = applicationWindows();
    QList<DashboardReopen::Seen> seenWindows;
    for (const QWidget* window : windows)
        seenWindows.append(seen(window));
    switch (DashboardReopen::decide(seenWindows)) {
    case DashboardReopen::Case::restore:
        for (QWidget* window : windows) {
            const DashboardReopen::Seen one = seen(window);
            if (DashboardReopen::isDashboard(one.identifier) && one.miniaturized) {
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                break;
            }
        }
        break;
    case DashboardReopen::Case::open:
        if (openWindow_)
            openWindow_(WindowRegistry::dashboard);
        break;
    case DashboardReopen::Case::nothing:
        break;
    }
}

void ApplicationDelegate::willTerminate() {
    installStagedUpdate();
}

QList<QWidget*> ApplicationDelegate::applicationWindows() const {
    QList<QWidget*> windows;
    if (context_.windows) {
        for (const auto& [id, window] : context_.windows->windows())
            windows.append(window);
    }
    const QWidgetList all = QApplication::topLevelWidgets();
    for (QWidget* widget : all) {
        const Qt::WindowType type = widget->windowType();
        if ((type == Qt::Window || type == Qt::Dialog) && !windows.contains(widget))
            windows.append(widget);
    }
    return windows;
}

DashboardReopen::Seen ApplicationDelegate::seen(const QWidget* window) {
    const QString id = WindowRegistry::identifier(window);
    return {id.isEmpty() ? std::nullopt : std::optional<QString>(id),
            window->isVisible() && !window->isMinimized(), window->isMinimized()};
}

void ApplicationDelegate::holdInBackground() {
    backgroundHold_.on = true;
    qApp->installEventFilter(this);
    QTimer::singleShot(0, this, &ApplicationDelegate::sweep);
    QTimer::singleShot(laterSweepMilliseconds, this, &ApplicationDelegate::sweep);
}

void ApplicationDelegate::sweep() {
    const QList<QWidget*> windows = applicationWindows();
    for (QWidget* window : windows)
        hideIfHeld(window);
}

bool ApplicationDelegate::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::WindowActivate ||
        type == QEvent::WindowStateChange) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->isWindow()) {
            // A window being shown is told so (its show-time steps run) before the desktop
            // maps it; kept off the screen, it is never painted there.
            if (type == QEvent::Show && backgroundHold_.hides(seen(widget)))
                widget->setAttribute(Qt::WA_DontShowOnScreen);
            // Hidden once the event is handled, so the window's own show finishes first.
            QTimer::singleShot(0, widget, [this, widget] { hideIfHeld(widget); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void ApplicationDelegate::hideIfHeld(QWidget* window) {
    const bool offScreen = window->testAttribute(Qt::WA_DontShowOnScreen);
    if (!backgroundHold_.hides(seen(window)) && !offScreen)
        return;
    window->hide();
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
    // The hold ended while the window was being shown: it belongs on the screen after all.
    if (offScreen && !backgroundHold_.on)
        window->show();
}

void ApplicationDelegate::endBackgroundHold() {
    if (!backgroundHold_.on)
        return;
    backgroundHold_.on = false;
    qApp->removeEventFilter(this);
}

void ApplicationDelegate::activateApplication() const {
    if (QApplication::activeWindow())
        return;
    const QList<QWidget*> windows = applicationWindows();
    for (QWidget* window : windows) {
        if (window->isVisible() && !window->isMinimized()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

void ApplicationDelegate::activateDashboard() const {
    const QList<QWidget*> windows = applicationWindows();
    for (QWidget* window : windows) {
        if (DashboardReopen::isDashboard(seen(window).identifier) && window->isVisible()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
    activateApplication();
}

} // namespace tarnwick
