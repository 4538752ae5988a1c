#include "ToolSupport.h"
#include "VirtualDisplay.h"
#include "WatchSession.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tarnwick::testing {
namespace {

class DesktopApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display_.running());
        home_.setDisplay(display_.name());
        makeBundle(bundle_, id_);
        app_.start(QString::fromStdString(bundleExecutablePath(bundle_)), {});
        ASSERT_TRUE(app_.waitForStarted());
        ASSERT_TRUE(eventually([&] {
            return runTool({"status", bundle()}, env()).status == 0 &&
                   runTool({"status", bundle()}, env()).out.find(R"("state":"ready")") !=
                       std::string::npos;
        }));
    }

    void TearDown() override {
        app_.kill();
        app_.waitForFinished();
    }

    QString bundle() const { return QString::fromStdString(bundle_); }
    QProcessEnvironment env() const { return home_.environment(); }
    pid_t pid() const { return static_cast<pid_t>(app_.processId()); }

    // The ready line up to its idle seconds, which the test cannot know.
    std::string readyStart(bool active, bool hidden) const {
        const auto flag = [](bool value) { return value ? "true" : "false"; };
        return std::string(R"({"active":)") + flag(active) + R"(,"bundleId":")" + id_ +
               R"(","hidden":)" + flag(hidden) + ",\"inputIdleSeconds\":";
    }

    std::string readyRest(int windows) const {
        return ",\"pid\":" + std::to_string(pid()) + R"(,"state":"ready","windows":)" +
               std::to_string(windows) + "}\n";
    }

    VirtualDisplay display_;
    TestHome home_;
    const std::string id_ = "org.example.desktop" + std::to_string(getpid());
    const std::string bundle_ = home_.applications() + "/Desktop.app";
    QProcess app_;
};

TEST_F(DesktopApp, ReadyLineCountsMappedNormalWindowsAndActivation) {
    const Window main = display_.makeWindow(pid());
    const Window dialog = display_.makeWindow(pid(), "_NET_WM_WINDOW_TYPE_DIALOG");
    const Window dock = display_.makeWindow(pid(), "_NET_WM_WINDOW_TYPE_DOCK");
    const Window foreign = display_.makeWindow(1);
    // Mapped but absent from the client list, so it is no window of the application.
    display_.makeWindow(pid());
    display_.setClientList({main, dialog, dock, foreign});

    struct Step {
        std::function<void()> change;
        int windows;
        bool active;
        bool hidden;
    };
    const std::vector<Step> steps = {
        {[&] { display_.setActive(main); }, 2, true, false},
        {[&] { display_.setActive(foreign); }, 2, false, false},
        {[&] { display_.setMapped(dialog, false); }, 1, false, false},
        {[&] { display_.setMapped(main, false); }, 0, false, false},
        {[&] { display_.setMapped(dock, false); }, 0, false, true},
        {[&] { display_.setClientList({}); }, 0, false, false},
    };
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const Step& step = steps[index];
        step.change();
        const ToolRun run = runTool({"status", bundle()}, env());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        const std::string start = readyStart(step.active, step.hidden);
        ASSERT_TRUE(run.out.starts_with(start)) << "step " << index << ": " << run.out;
        const std::size_t idleEnd = run.out.find(',', start.size());
        EXPECT_NO_THROW(std::stoll(run.out.substr(start.size(), idleEnd - start.size())));
        EXPECT_EQ(run.out.substr(idleEnd), readyRest(step.windows)) << "step " << index;
    }
}

TEST_F(DesktopApp, WatchReportsActivationsAndOutlivesTheDisplay) {
    const std::string otherId = id_ + ".other";
    const std::string otherBundle = home_.applications() + "/Other.app";
    makeBundle(otherBundle, otherId);
    QProcess other;
    other.start(QString::fromStdString(bundleExecutablePath(otherBundle)), {});
    ASSERT_TRUE(other.waitForStarted());
    const std::string appPid = std::to_string(pid());
    const std::string otherPid = std::to_string(other.processId());
    const Window main = display_.makeWindow(pid());
    const Window otherWindow = display_.makeWindow(static_cast<pid_t>(other.processId()));
    display_.setClientList({main, otherWindow});
    WatchSession watch(env());
    ASSERT_TRUE(watch.ready());

    const auto line = [](const std::string& id, const char* event, const std::string& pid) {
        return R"({"bundleId":")" + id + R"(","event":")" + event + R"(","pid":)" + pid + "}\n";
    };
    display_.setActive(main);
    EXPECT_EQ(watch.nextLineWith(id_), line(id_, "activated", appPid));
    display_.setActive(otherWindow);
    EXPECT_EQ(watch.nextLineWith(id_), line(otherId, "activated", otherPid));
    display_.setActive(main);
    EXPECT_EQ(watch.nextLineWith(id_), line(id_, "activated", appPid));

    display_.stop();
    app_.kill();
    ASSERT_TRUE(app_.waitForFinished());
    EXPECT_EQ(watch.nextLineWith(id_), line(id_, "terminated", appPid));
    other.kill();
    other.waitForFinished();
    EXPECT_EQ(watch.closeInput(), 0);
    EXPECT_EQ(watch.errors(), "");
}

TEST_F(DesktopApp, ADisplayThatCannotBeOpenedLeavesCountsEmptyAndSaysNothing) {
    // A refusing server sends its reason, which must not reach standard error.
    const VirtualDisplay guarded(VirtualDisplay::Access::guarded);
    ASSERT_TRUE(guarded.running());
    for (const QString& display : {QStringLiteral(":65000"), guarded.name()}) {
        QProcessEnvironment environment = env();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("XAUTHORITY"),
                           QString::fromStdString(home_.path() + "/no-authority"));
        const ToolRun run = runTool({"status", bundle()}, environment);
        EXPECT_EQ(run.status, 0) << display.toStdString();
        EXPECT_EQ(run.err, "") << display.toStdString();
        EXPECT_EQ(run.out, readyStart(false, false) + "0" + readyRest(0)) << display.toStdString();

        WatchSession watch(environment);
        ASSERT_TRUE(watch.ready());
        EXPECT_EQ(watch.closeInput(), 0);
        EXPECT_EQ(watch.errors(), "") << display.toStdString();
    }
}

} // namespace
} // namespace tarnwick::testing
