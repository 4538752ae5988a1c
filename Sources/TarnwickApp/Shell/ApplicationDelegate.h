#pragma once

#include "TarnwickApp/Shell/AppContext.h"
#include "TarnwickApp/Shell/DashboardReopen.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace tarnwick {

// The application's tie to the desktop: the launch sequence, the hold that keeps windows
// hidden after a launch in the background, bringing the dashboard back, and the quit step.
class ApplicationDelegate final : public QObject {
    Q_OBJECT
public:
    // Opens the window with this identifier, or brings it forward.
    using WindowOpener = std::function<void(const QString& id)>;
    // The sweeps that catch windows shown before the hold watched for them.
    static constexpr int laterSweepMilliseconds = 500;
    // The pause between a launch in the foreground and showing the dashboard.
    static constexpr int showDashboardMilliseconds = 500;

    ApplicationDelegate(AppContext context, const QStringList& arguments,
                        QObject* parent = nullptr);

    // The exact argument "--background" is among the launch arguments.
    static bool isBackgroundLaunch(const QStringList& arguments);
    bool launchedInBackground() const { return launchedInBackground_; }
    const BackgroundHold& backgroundHold() const { return backgroundHold_; }

    // The menu commands store the window-opening action here every time they are built;
    // until then `showDashboard` opens nothing.
    void setOpenWindow(WindowOpener opener);
    bool canOpenWindows() const { return static_cast<bool>(openWindow_); }

    // Runs once the application object and the window registry stand. `token` is the launch's
    // activation token, spent on showing the dashboard.
    void didFinishLaunching(const QByteArray& token = {});
    // What clicking the application's launcher does: also a second launch hands this over,
    // with the activation token it brought.
    void reopen(const QByteArray& token = {});
    void showDashboard();
    // As `showDashboard`; with a token, the dashboard itself is activated with it, on screen
    // or not, since Wayland does not tell a program that its window is minimized.
    void showDashboard(const QByteArray& token);
    // Runs as the application quits.
    void willTerminate();

    // Every top-level window of the application: the registry's in creation order first.
    QList<QWidget*> applicationWindows() const;
    static DashboardReopen::Seen seen(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLoginItem();
    void startUpdates();
    void installStagedUpdate();
    void holdInBackground();
    void sweep();
    void hideIfHeld(QWidget* window);
    void endBackgroundHold();
    void bringDashboardBack();
    void activateApplication() const;
    void activateDashboard() const;
    void applicationStateChanged(Qt::ApplicationState state);

    AppContext context_;
    bool launchedInBackground_;
    BackgroundHold backgroundHold_;
    WindowOpener openWindow_;
};

} // namespace tarnwick
