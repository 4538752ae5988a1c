// The demo as scripts/run starts it, in a session bus of its own, read by a screen reader that
// runs on the desktop's accessibility bus.
#include "AccessibilityBus.h"
#include "ApplicationRun.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

namespace tarnwick {
namespace {

using atspi::frameRole;

TEST(DemoAccessibility, TheDesktopsRegistryListsTheDemoWithItsDashboardWindow) {
    VirtualDisplay display;
    if (!display.ready())
        GTEST_SKIP() << "no virtual X server (Xvfb)";
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty())
        GTEST_SKIP() << "no dbus-run-session";
    ApplicationRun app;
    ASSERT_TRUE(app.ready());
    ASSERT_TRUE(app.seedDemo());
    // The person's desktop session, with accessibility switched on as a screen reader does.
    AccessibilityBus desktop(app.environment(display.name()));
    if (!desktop.failure().isEmpty())
        GTEST_SKIP() << desktop.failure().toStdString();
    ASSERT_TRUE(desktop.switchOn());
    app.launch(desktop.readable(app.environment(display.name())),
               {QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-a11y-relay"),
                desktop.sessionAddress(), applicationProgram()},
               QStringLiteral(TARNWICK_SOURCE_DIR "/scripts/demo-session"));
    ASSERT_TRUE(app.running.waitForStarted());

    std::optional<AccessibilityBus::Element> tree;
    const AccessibilityBus::Element* window = nullptr;
    const QDeadlineTimer deadline(120'000);
    while (!window && !deadline.hasExpired()) {
        QThread::msleep(250);
        tree = desktop.applicationNamed(QStringLiteral("Project Tarnwick"));
        window = tree ? tree->find([](const AccessibilityBus::Element& e) {
            return e.role == frameRole && (e.name.startsWith(QStringLiteral("Project Tarnwick")) ||
                                           e.name.startsWith(QStringLiteral("Tarnwick: ")));
        })
                      : nullptr;
    }
    ASSERT_TRUE(tree) << "the registry never listed the demo";
    EXPECT_TRUE(window) << tree->outline().toStdString();
}

} // namespace
} // namespace tarnwick
