#include "ToolSupport.h"
#include "WatchSession.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tarnwick::testing {
namespace {

TEST(Watch, ClosingInputRightAwayEndsWithoutOutput) {
    TestHome home;
    WatchSession watch(home.environment());
    EXPECT_EQ(watch.closeInput(), 0);
    EXPECT_EQ(watch.unreadOutput(""), "");
    EXPECT_EQ(watch.errors(), "");
}

TEST(Watch, ReportsLaunchAndTerminationOfBundleApplicationsOnly) {
    TestHome home;
    const std::string id = "org.example.watched" + std::to_string(getpid());
    const std::string bundle = home.applications() + "/Watched.app";
    makeBundle(bundle, id);
    WatchSession watch(home.environment());
    ASSERT_TRUE(watch.ready());
    watch.write("ignored text\n");

    QProcess plain;
    plain.start(QStringLiteral("/usr/bin/sleep"), {QStringLiteral("600")});
    QProcess app;
    app.start(QString::fromStdString(bundleExecutablePath(bundle)), {});
    ASSERT_TRUE(app.waitForStarted());
    const std::string pid = std::to_string(app.processId());
    EXPECT_EQ(watch.nextLineWith(id),
              R"({"bundleId":")" + id + R"(","event":"launched","pid":)" + pid + "}\n");

    plain.kill();
    plain.waitForFinished();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished());
    EXPECT_EQ(watch.nextLineWith(id),
              R"({"bundleId":")" + id + R"(","event":"terminated","pid":)" + pid + "}\n");

    EXPECT_EQ(watch.closeInput(), 0);
    EXPECT_EQ(watch.unreadOutput(id), "");
    EXPECT_EQ(watch.errors(), "");
}

} // namespace
} // namespace tarnwick::testing
