#include "ApplicationRun.h"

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

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

QString applicationProgram() {
    return QStringLiteral(TARNWICK_BINARY_DIR "/ProjectTarnwick.app/Contents/bin/ProjectTarnwick");
}

ApplicationRun::ApplicationRun() {
    for (const char* folder : {"home", "config/project-tarnwick", "runtime", "data", "ws"})
        QDir(scratch_.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ready_ = scratch_.isValid() && setEngine(QStringLiteral(TARNWICK_TEST_ENGINE));
}

bool ApplicationRun::setEngine(const QString& program) const {
    QFile defaults(path("config/project-tarnwick/defaults.json"));
    const QJsonObject settings{{QStringLiteral("executable"), program},
                               {QStringLiteral("workspace"), path("ws")}};
    return defaults.open(QIODevice::WriteOnly) &&
           defaults.write(QJsonDocument(settings).toJson()) > 0;
}

bool ApplicationRun::seedDemo() const {
    const QString seeder =
        QFileInfo(QStringLiteral(TARNWICK_TEST_ENGINE)).dir().filePath(QStringLiteral("seed-demo"));
    return QProcess::execute(seeder, {path("ws")}) == 0;
}

QProcessEnvironment ApplicationRun::environment(const QString& display) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), path("home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    return env;
}

// Its output stays in the scratch folder, so nothing it leaves behind holds the test's own
// output open.
void ApplicationRun::launch(const QString& display, const QStringList& arguments,
                            const QString& program) {
    launch(environment(display), arguments, program);
}

void ApplicationRun::launch(const QProcessEnvironment& env, const QStringList& arguments,
                            const QString& program) {
    running.setProcessEnvironment(env);
    running.setStandardOutputFile(path("app.log"));
    running.setStandardErrorFile(path("app.log"), QIODevice::Append);
    running.setChildProcessModifier([] { ::setpgid(0, 0); });
    running.start(program, arguments);
}

int ApplicationRun::launchAgain(const QProcessEnvironment& env,
                                const QStringList& arguments) const {
    QProcess second;
    second.setProcessEnvironment(env);
    second.setStandardOutputFile(QProcess::nullDevice());
    second.setStandardErrorFile(QProcess::nullDevice());
    second.start(applicationProgram(), arguments);
    if (!second.waitForFinished(60'000) || second.exitStatus() != QProcess::NormalExit)
        return -1;
    return second.exitCode();
}

void ApplicationRun::end() {
    const auto group = static_cast<pid_t>(running.processId());
    if (group > 0) {
        running.terminate();
        running.waitForFinished(10'000);
        ::kill(-group, SIGKILL);
    }
    // Whatever the application started goes with it, also the engine and its dashboard server
    // in process groups of their own, before they write into the workspace as it goes away.
    waitFor([this] {
        const QList<pid_t> left = engineProcesses();
        for (const pid_t pid : left)
            ::kill(pid, SIGKILL);
        return left.isEmpty();
    });
}

QList<pid_t> ApplicationRun::engineProcesses() const {
    return workingIn(path("ws"));
}

} // namespace tarnwick
