#include "ToolSupport.h"
#include "WatchSession.h"

#include <QProcess>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tarnwick::testing {
namespace {

std::string lifeLine(const std::string& id, const char* event, const std::string& pid) {
    return R"({"bundleId":")" + id + R"(","event":")" + event + R"(","pid":)" + pid + "}\n";
}

// A bundle whose program is a copy of the system's shell, to run a script that later replaces
// it with another program.
void makeShellBundle(const std::string& bundle, const std::string& id) {
    makeBundle(bundle, id, "sh");
    std::filesystem::copy_file("/bin/sh", bundleExecutablePath(bundle, "sh"),
                               std::filesystem::copy_options::overwrite_existing);
}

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
    EXPECT_EQ(watch.nextLineWith(id), lifeLine(id, "launched", pid));

    plain.kill();
    plain.waitForFinished();
    app.terminate();
    ASSERT_TRUE(app.waitForFinished());
    EXPECT_EQ(watch.nextLineWith(id), lifeLine(id, "terminated", pid));

    EXPECT_EQ(watch.closeInput(), 0);
    EXPECT_EQ(watch.unreadOutput(id), "");
    EXPECT_EQ(watch.errors(), "");
}

TEST(Watch, ReportsTerminationBeforeTheParentReaps) {
    TestHome home;
    const std::string id = "org.example.unreaped" + std::to_string(getpid());
    const std::string bundle = home.applications() + "/Unreaped.app";
    makeBundle(bundle, id);
    WatchSession watch(home.environment());
    ASSERT_TRUE(watch.ready());

    // The shell starts the application and then becomes a program that never reaps it.
    QProcess parent;
    parent.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral(R"("$0" & echo $!; exec sleep 600)"),
                  QString::fromStdString(bundleExecutablePath(bundle))});
    ASSERT_TRUE(eventually([&] { return parent.canReadLine() || parent.waitForReadyRead(10); }));
    const std::string pid = parent.readLine().trimmed().toStdString();
    EXPECT_EQ(watch.nextLineWith(id), lifeLine(id, "launched", pid));

    ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
    EXPECT_EQ(watch.nextLineWith(id), lifeLine(id, "terminated", pid));
    EXPECT_TRUE(eventually(
        [&] { return fileText("/proc/" + pid + "/stat").find(") Z ") != std::string::npos; }));

    parent.kill();
    parent.waitForFinished();
    EXPECT_EQ(watch.closeInput(), 0);
    EXPECT_EQ(watch.unreadOutput(id), "");
    EXPECT_EQ(watch.errors(), "");
}

// The same application goes on when it replaces its program with another of its bundle.
TEST(Watch, ReplacingAProgramWithinTheApplicationReportsNothing) {
    TestHome home;
    const std::string id = "org.example.within" + std::to_string(getpid());
    const std::string bundle = home.applications() + "/Within.app";
    makeShellBundle(bundle, id);
    std::filesystem::copy_file(APPWARDEN_TEST_APP, bundleExecutablePath(bundle));
    const std::string markerBundle = home.applications() + "/Marker.app";
    makeBundle(markerBundle, id + ".marker");
    WatchSession watch(home.environment());
    ASSERT_TRUE(watch.ready());

    QProcess process;
    process.start(QString::fromStdString(bundleExecutablePath(bundle, "sh")),
                  {QStringLiteral("-c"), QStringLiteral(R"(read line && exec "$0")"),
                   QString::fromStdString(bundleExecutablePath(bundle))});
    ASSERT_TRUE(process.waitForStarted());
    const std::string pid = std::to_string(process.processId());
    EXPECT_EQ(watch.nextLineWith(id), lifeLine(id, "launched", pid));
    process.write("\n");
    ASSERT_TRUE(process.waitForBytesWritten());
    ASSERT_TRUE(eventually([&] {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + pid + "/exe", error) ==
               bundleExecutablePath(bundle);
    }));

    // The scan that sees this launch looks at the application too, after its replacement.
    QProcess marker;
    marker.start(QString::fromStdString(bundleExecutablePath(markerBundle)), {});
    ASSERT_TRUE(marker.waitForStarted());
    EXPECT_EQ(watch.nextLineWith(id),
              lifeLine(id + ".marker", "launched", std::to_string(marker.processId())));
    process.kill();
    process.waitForFinished();
    EXPECT_EQ(watch.nextLineWith(id), lifeLine(id, "terminated", pid));

    marker.kill();
    marker.waitForFinished();
    EXPECT_EQ(watch.closeInput(), 0);
    EXPECT_EQ(watch.unreadOutput(R"("pid":)" + pid + "}"), "");
    EXPECT_EQ(watch.errors(), "");
}

// A process that already runs when watch starts and, on a line on its input, replaces its
// program: a shell, either the system's or a copy inside a bundle, becomes another program.
struct ProgramChange {
    const char* name;
    bool fromApplication;
    bool toApplication;
};

void PrintTo(const ProgramChange& change, std::ostream* out) {
    *out << change.name;
}

class WatchProgramChange : public ::testing::TestWithParam<ProgramChange> {};

TEST_P(WatchProgramChange, EndsTheOldApplicationAndLaunchesTheNew) {
    const ProgramChange change = GetParam();
    TestHome home;
    const std::string suffix = std::to_string(getpid());
    const std::string fromId = "org.example.before" + suffix;
    const std::string toId = "org.example.after" + suffix;
    const std::string fromBundle = home.applications() + "/Before.app";
    const std::string toBundle = home.applications() + "/After.app";
    makeShellBundle(fromBundle, fromId);
    makeBundle(toBundle, toId);

    QProcess process;
    process.start(
        QString::fromStdString(change.fromApplication ? bundleExecutablePath(fromBundle, "sh")
                                                      : std::string("/bin/sh")),
        {QStringLiteral("-c"), QStringLiteral(R"(read line && exec "$@")"), QStringLiteral("sh"),
         QString::fromStdString(change.toApplication ? bundleExecutablePath(toBundle)
                                                     : std::string("/usr/bin/sleep")),
         QStringLiteral("600")});
    ASSERT_TRUE(process.waitForStarted());
    const std::string pid = std::to_string(process.processId());
    const std::string ofProcess = R"("pid":)" + pid + "}";
    WatchSession watch(home.environment());
    ASSERT_TRUE(watch.ready());

    process.write("\n");
    ASSERT_TRUE(process.waitForBytesWritten());
    if (change.fromApplication) {
        EXPECT_EQ(watch.nextLineWith(ofProcess), lifeLine(fromId, "terminated", pid));
    }
    if (change.toApplication) {
        EXPECT_EQ(watch.nextLineWith(ofProcess), lifeLine(toId, "launched", pid));
    }
    process.kill();
    ASSERT_TRUE(process.waitForFinished());
    if (change.toApplication) {
        EXPECT_EQ(watch.nextLineWith(ofProcess), lifeLine(toId, "terminated", pid));
    }

    EXPECT_EQ(watch.closeInput(), 0);
    EXPECT_EQ(watch.unreadOutput(ofProcess), "");
    EXPECT_EQ(watch.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Watch, WatchProgramChange,
                         ::testing::Values(ProgramChange{"IntoApplication", false, true},
                                           ProgramChange{"OutOfApplication", true, false},
                                           ProgramChange{"BetweenApplications", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarnwick::testing
