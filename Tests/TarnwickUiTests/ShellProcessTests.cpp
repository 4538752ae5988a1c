// The application itself, started as a child process on a virtual X display with a
// throwaway home, watched from outside through the display.
#include "ApplicationRun.h"
#include "Support/FileContents.h"
#include "VirtualDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnwick {
namespace {

class ApplicationProcess : public testing::Test {
protected:
    void SetUp() override {
        if (!display.ready())
            GTEST_SKIP() << "no virtual X server (Xvfb)";
        ASSERT_TRUE(app.ready());
    }

    QString path(const char* name) const { return app.path(name); }
    QProcessEnvironment environment() const { return app.environment(display.name()); }

    QString socket() const {
        return path("runtime") + QStringLiteral("/" TARNWICK_BUNDLE_ID ".socket");
    }

    void launch(const QStringList& arguments, const QString& program = applicationProgram()) {
        app.launch(display.name(), arguments, program);
    }

    // Starts the running copy and waits until it listens for a second launch.
    void start(const QStringList& arguments) {
        launch(arguments);
        ASSERT_TRUE(running.waitForStarted());
        ASSERT_TRUE(waitFor([this] { return QFile::exists(socket()); }));
    }

    // A second launch: its exit status, or -1 when it did not end.
    int launchAgain(const QStringList& arguments = {},
                    const QProcessEnvironment& env = QProcessEnvironment()) const {
        return app.launchAgain(env.isEmpty() ? environment() : env, arguments);
    }

    // The dashboard window carries the page's title; without an engine there is no page.
    bool showsDashboard() const {
        return display.shows(running.processId(), QStringLiteral("Project Tarnwick"));
    }

    VirtualDisplay display;
    ApplicationRun app;
    QProcess& running = app.running;
};

TEST_F(ApplicationProcess, BackgroundLaunchShowsNoWindow) {
    start({QStringLiteral("--background")});
    // A launch in the foreground would have shown the dashboard by now.
    QThread::msleep(1000);
    EXPECT_TRUE(display.viewable(running.processId()).isEmpty());
    EXPECT_FALSE(display.everMapped(running.processId())) << "not even for a moment";
    EXPECT_EQ(running.state(), QProcess::Running);
}

TEST_F(ApplicationProcess, TheLoginItemStartsTheBundlesOwnProgram) {
    start({QStringLiteral("--background")});
    QFile entry(path("config/autostart/" TARNWICK_BUNDLE_ID ".desktop"));
    ASSERT_TRUE(waitFor([&entry] { return entry.exists(); }));
    ASSERT_TRUE(waitFor([&entry] {
        entry.close();
        return entry.open(QIODevice::ReadOnly) && entry.readAll().contains("--background");
    }));
    entry.seek(0);
    EXPECT_TRUE(entry.readAll().contains("Exec=\"" + QFile::encodeName(applicationProgram()) +
                                         "\" --background\n"));
}

TEST_F(ApplicationProcess, ASecondLaunchHandsOverItsStartupIdentifier) {
    start({QStringLiteral("--background")});
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launcher-7_TIME4242"));
    EXPECT_EQ(launchAgain({}, env), 0);
    // The launcher's feedback for this launch ends.
    EXPECT_TRUE(waitFor([this] {
        return display.startupMessages().contains(QStringLiteral("remove: ID=launcher-7_TIME4242"));
    })) << display.startupMessages().join(QLatin1Char('|')).toStdString();
}

TEST_F(ApplicationProcess, SecondLaunchHandsOverAReopenAndExits) {
    start({QStringLiteral("--background")});
    EXPECT_EQ(launchAgain({QStringLiteral("--background")}), 0) << "hands over nothing";
    QThread::msleep(700);
    EXPECT_FALSE(showsDashboard());
    EXPECT_EQ(launchAgain(), 0);
    EXPECT_TRUE(waitFor([this] { return showsDashboard(); }));
    EXPECT_EQ(running.state(), QProcess::Running);
    EXPECT_EQ(fileContents(path("app.log")), QByteArray())
        << "a normal run prints nothing on standard error";
}

TEST_F(ApplicationProcess, ClosingEveryWindowLeavesItRunning) {
    start({});
    ASSERT_TRUE(waitFor([this] { return showsDashboard(); }));
    for (const VirtualDisplay::Window& window : display.viewable(running.processId()))
        display.close(window.id);
    ASSERT_TRUE(waitFor([this] { return display.viewable(running.processId()).isEmpty(); }));
    EXPECT_FALSE(running.waitForFinished(500));
    EXPECT_EQ(launchAgain(), 0);
    EXPECT_TRUE(waitFor([this] { return showsDashboard(); })) << "a reopen shows it again";
}

TEST_F(ApplicationProcess, AStaleSocketIsReplacedWhenNobodyAnswers) {
    // What a copy that was killed leaves behind: a socket file nobody listens on.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(socket());
    std::copy(name.begin(), name.end(), address.sun_path);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    launch({});
    EXPECT_TRUE(waitFor([this] { return showsDashboard(); }));
    EXPECT_EQ(launchAgain(), 0) << "the new copy answers on the same path";
}

TEST_F(ApplicationProcess, PoliteQuitRemovesTheSocket) {
    start({QStringLiteral("--background")});
    running.terminate();
    ASSERT_TRUE(running.waitForFinished(60000));
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(running.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(socket()));
}

// Quitting by the keys or by a polite signal ends every engine call still running, with
// whatever it started, before the application is gone.
TEST_F(ApplicationProcess, QuittingEndsTheEngineCallsStillRunning) {
    // Every status call hangs, deaf to SIGTERM.
    QFile scenario(path("ws/scenario.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"status": {"sleep": 600, "ignore_term": true}})");
    scenario.close();
    for (const bool byKeys : {true, false}) {
        launch({});
        ASSERT_TRUE(running.waitForStarted());
        ASSERT_TRUE(waitFor([this] { return !app.engineProcesses().isEmpty(); }));
        if (byKeys) {
            ASSERT_TRUE(
                waitFor([this] { return !display.viewable(running.processId()).isEmpty(); }));
            display.press(display.viewable(running.processId()).first().id, "q", true);
        } else {
            running.terminate();
        }
        ASSERT_TRUE(running.waitForFinished(30000)) << (byKeys ? "Ctrl+Q" : "SIGTERM");
        EXPECT_EQ(app.engineProcesses(), QList<pid_t>()) << (byKeys ? "Ctrl+Q" : "SIGTERM");
        app.end();
    }
}

// A runtime folder whose path is longer than a socket's address allows still keeps one copy:
// the second launch hands its reopen over.
TEST_F(ApplicationProcess, OneCopyInARuntimeFolderOfAnyLength) {
    QString runtime = path("runtime");
    while (runtime.size() < 150)
        runtime += QStringLiteral("/a-long-folder-name");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    app.launch(env, {QStringLiteral("--background")});
    ASSERT_TRUE(running.waitForStarted());
    ASSERT_TRUE(waitFor(
        [&] { return QFile::exists(runtime + QStringLiteral("/" TARNWICK_BUNDLE_ID ".socket")); }));
    EXPECT_EQ(launchAgain({}, env), 0);
    EXPECT_TRUE(waitFor([this] { return showsDashboard(); })) << "the reopen was handed over";
    EXPECT_EQ(running.state(), QProcess::Running);
}

// The keys of a desktop entry's main group.
QHash<QString, QString> entryKeys(const QString& file) {
    QFile entry(file);
    QHash<QString, QString> keys;
    if (!entry.open(QIODevice::ReadOnly))
        return keys;
    for (const QByteArray& line : entry.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            keys.insert(QString::fromUtf8(line.left(equals)),
                        QString::fromUtf8(line.mid(equals + 1)));
    }
    return keys;
}

TEST_F(ApplicationProcess, InstallingGivesAValidEntryForTheInstalledProgramAndItsWindows) {
    // A prefix with a space, which the entry's command line must quote.
    const QString prefix = path("installed here");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(TARNWICK_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(TARNWICK_BINARY_DIR),
                   QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(300000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QString entry =
        prefix + QStringLiteral("/share/applications/" TARNWICK_BUNDLE_ID ".desktop");
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForFinished(60000)) << "desktop-file-validate (desktop-file-utils)";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();

    const QHash<QString, QString> keys = entryKeys(entry);
    const QString program = keys.value(QStringLiteral("TryExec"));
    EXPECT_TRUE(program.startsWith(prefix + QLatin1Char('/'))) << program.toStdString();
    EXPECT_TRUE(program.endsWith(QStringLiteral(".app/Contents/bin/ProjectTarnwick")));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(keys.value(QStringLiteral("Exec")), QLatin1Char('"') + program + QLatin1Char('"'));
    EXPECT_TRUE(QFile::exists(
        prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/" TARNWICK_BUNDLE_ID ".svg")));

    // The task bar ties the installed program's windows to the entry by their class.
    launch({}, program);
    ASSERT_TRUE(waitFor([this] { return showsDashboard(); }));
    const QList<VirtualDisplay::Window> windows = display.viewable(running.processId());
    ASSERT_FALSE(windows.isEmpty());
    EXPECT_EQ(display.windowClass(windows.first().id),
              keys.value(QStringLiteral("StartupWMClass")));
}

} // namespace
} // namespace tarnwick
