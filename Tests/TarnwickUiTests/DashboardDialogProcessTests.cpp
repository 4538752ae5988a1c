// The application itself on a virtual X display, with saved dashboard pages whose first page
// opens one alert after another, as a hostile page would.
#include "ApplicationRun.h"
#include "VirtualDisplay.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnwick {
namespace {

const QString pageTitle = QStringLiteral("Alerts");

class PageDialogProcess : public testing::Test {
protected:
    void SetUp() override {
        if (!display.ready())
            GTEST_SKIP() << "no virtual X server (Xvfb)";
        ASSERT_TRUE(app.ready());
        ASSERT_TRUE(app.seedDemo());
        QFile index(app.path("ws") + QStringLiteral("/dashboard/index.html"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The title first, so that the window carries it before the page stops in its alerts.
        index.write("<title>Alerts</title>"
                    "<script>setTimeout(() => { for (;;) alert('Again'); }, 1000);</script>");
    }

    // The dashboard window and the page's alert over it, once both show.
    bool dashboardWithAlert(VirtualDisplay::Window& dashboard, VirtualDisplay::Window& alert) {
        const qint64 pid = app.running.processId();
        // The first start of the web engine takes long on a busy machine.
        return waitFor(
            [&] {
                const QList<VirtualDisplay::Window> shown = display.viewable(pid);
                const auto page = std::find_if(shown.begin(), shown.end(), [](const auto& w) {
                    return w.title.startsWith(pageTitle);
                });
                if (shown.size() != 2 || page == shown.end())
                    return false;
                dashboard = *page;
                alert = shown.at(page == shown.begin() ? 1 : 0);
                return true;
            },
            180'000);
    }

    VirtualDisplay display;
    ApplicationRun app;
};

// The close button closes the window and answers the alert; the page's next alert waits until
// the window is back, and Ctrl+Q in it quits.
TEST_F(PageDialogProcess, AnAlertLoopNeverKeepsThePersonFromClosingOrQuitting) {
    app.launch(display.name(), {});
    ASSERT_TRUE(app.running.waitForStarted());
    const qint64 pid = app.running.processId();
    VirtualDisplay::Window dashboard{};
    VirtualDisplay::Window alert{};
    ASSERT_TRUE(dashboardWithAlert(dashboard, alert));

    display.close(dashboard.id);
    EXPECT_TRUE(waitFor([&] { return display.viewable(pid).isEmpty(); }, 10'000))
        << display.viewable(pid).size() << " windows still show";
    // Time for an alert that must not show while the window is closed.
    QThread::msleep(1'000);
    EXPECT_TRUE(display.viewable(pid).isEmpty());

    ASSERT_EQ(app.launchAgain(app.environment(display.name())), 0);
    ASSERT_TRUE(dashboardWithAlert(dashboard, alert));
    // A key that comes before the window manager has made the alert the active window finds
    // no window to take shortcuts, as on a real desktop; a person would press it again.
    const bool quit = waitFor(
        [&] {
            display.press(alert.id, "q", true);
            return app.running.waitForFinished(1'000);
        },
        30'000);
    ASSERT_TRUE(quit) << "Ctrl+Q did not quit";
    EXPECT_EQ(app.running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.running.exitCode(), 0);
}

} // namespace
} // namespace tarnwick
