/*
 * Runs the application as a child process for each test, inside a scratch folder that stands in
 * for the user's home, configuration, runtime and data folders. `SetUp` makes the folders and the
 * defaults file, `environment()` points the child at them, and `launch` or `start` runs it.
 * `TearDown` ends the child, its process group and whatever else works in the test's workspace.
 * The group id equals the child's process id, which `launch` arranges and `TearDown` relies on.
 */
#include "ApplicationProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <unistd.h>

#include <csignal>

namespace tarnwick {
namespace {

// The processes whose engine workspace is `workspace`.
QList<pid_t> workingIn(const QString& workspace) {
    // Entries in `/proc/<pid>/environ` are separated by NUL bytes and compared whole, so a
    // workspace ending in "ws" does not match one ending in "ws2". Processes whose environment
    // cannot be read are passed over.
    const QByteArray wanted = "TARNWICK_HOME=" + QFile::encodeName(workspace);
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (number && environ.open(QIODevice::ReadOnly) &&
            environ.readAll().split('\0').contains(wanted))
            found.append(pid);
    }
    return found;
}

} // namespace

const QString ApplicationProcess::application =
    QStringLiteral(TARNWICK_BINARY_DIR "/ProjectTarnwick.app/Contents/bin/ProjectTarnwick");

// The condition is tested before the deadline, so it runs at least once even with a limit of 0.
// The wait sleeps in steps of 20 ms and runs no event loop, so a condition that depends on queued
// Qt events would not come true here.
bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

void ApplicationProcess::SetUp() {
    if (!display.ready())
        GTEST_SKIP() << "no virtual X server (Xvfb)";
    for (const char* folder : {"home", "config/project-tarnwick", "runtime", "data", "ws"})
        QDir(scratch.path()).mkpath(QString::fromLatin1(folder));
    // The XDG rules want the runtime folder open to its owner alone, which is mode 0700.
    QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile defaults(path("config/project-tarnwick/defaults.json"));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write(
        QJsonDocument(QJsonObject{
                          {QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
                          {QStringLiteral("workspace"), path("ws")},
                      })
            .toJson());
}

void ApplicationProcess::TearDown() {
    // Read before `terminate()`, because `processId()` is 0 once the child has ended. The check
    // for a positive value matters too: `kill` with 0 would signal the test's own process group.
    const auto group = static_cast<pid_t>(running.processId());
    if (group > 0) {
        running.terminate();
        running.waitForFinished(10'000);
        ::kill(-group, SIGKILL);
    }
    // Whatever the application started goes with it, also the engine and its dashboard server
    // in process groups of their own, before they write into the workspace as it goes away.
    const QString workspace = path("ws");
    // One pass is not enough, since a process may start another between the scan and the kill; it
    // repeats until a scan finds none or the default time limit passes.
    waitFor([&workspace] {
        const QList<pid_t> left = workingIn(workspace);
        for (const pid_t pid : left)
            ::kill(pid, SIGKILL);
        return left.isEmpty();
    });
}

QString ApplicationProcess::path(const char* name) const {
    return scratch.filePath(QString::fromLatin1(name));
}

QProcessEnvironment ApplicationProcess::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path("home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    return env;
}

QString ApplicationProcess::socket() const {
    return path("runtime") + QStringLiteral("/" TARNWICK_BUNDLE_ID ".socket");
}

void ApplicationProcess::launch(const QStringList& arguments, const QString& program) {
    running.setProcessEnvironment(environment());
    running.setStandardOutputFile(path("app.log"));
    // Both streams share one file: standard output truncates it at the start, and appending keeps
    // standard error from truncating it again.
    running.setStandardErrorFile(path("app.log"), QIODevice::Append);
    // Runs in the child before the program is executed, making it the leader of a new group whose
    // id is its own process id.
    running.setChildProcessModifier([] { ::setpgid(0, 0); });
    running.start(program, arguments);
}

void ApplicationProcess::start(const QStringList& arguments) {
    launch(arguments);
    ASSERT_TRUE(running.waitForStarted());
    // The socket file appearing is the sign of readiness. A failed assertion returns from `start`
    // only, so a caller has to check `HasFatalFailure()` before going on.
    ASSERT_TRUE(waitFor([this] { return QFile::exists(socket()); }));
}

int ApplicationProcess::launchAgain(const QStringList& arguments,
                                    const QProcessEnvironment& env) const {
    QProcess second;
    // An empty `env` stands for the fixture's own environment, not for a process without
    // variables.
    second.setProcessEnvironment(env.isEmpty() ? environment() : env);
    second.setStandardOutputFile(QProcess::nullDevice());
    second.setStandardErrorFile(QProcess::nullDevice());
    second.start(application, arguments);
    // A crash gives -1 just as a timeout does; on a timeout, the destructor of `second` kills the
    // process.
    if (!second.waitForFinished(60'000) || second.exitStatus() != QProcess::NormalExit)
        return -1;
    return second.exitCode();
}

void DashboardProcess::SetUp() {
    ApplicationProcess::SetUp();
    // A skip or failed assertion in the base `SetUp` returns only from that function, so it has to
    // be checked here before seeding.
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString seeder =
        QFileInfo(QStringLiteral(TARNWICK_TEST_ENGINE)).dir().filePath(QStringLiteral("seed-demo"));
    // `execute` waits for the seeder to end and gives a negative value when it cannot start or
    // crashes, so those cases fail the assertion as well.
    ASSERT_EQ(QProcess::execute(seeder, {path("ws")}), 0);
}

} // namespace tarnwick
