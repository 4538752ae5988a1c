#include "ApplicationRun.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <csignal>

namespace tarnwick {

QString applicationProgram() {
    return QStringLiteral(TARNWICK_BINARY_DIR "/ProjectTarnwick.app/Contents/bin/ProjectTarnwick");
}

ApplicationRun::ApplicationRun() {
    for (const char* folder : {"home", "config/project-tarnwick", "runtime", "data", "ws"})
        QDir(scratch_.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile defaults(path("config/project-tarnwick/defaults.json"));
    const QJsonObject settings{{QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
                               {QStringLiteral("workspace"), path("ws")}};
    ready_ = scratch_.isValid() && defaults.open(QIODevice::WriteOnly) &&
             defaults.write(QJsonDocument(settings).toJson()) > 0;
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
    running.setProcessEnvironment(environment(display));
    running.setStandardOutputFile(path("app.log"));
    running.setStandardErrorFile(path("app.log"), QIODevice::Append);
    running.setChildProcessModifier([] { ::setpgid(0, 0); });
    running.start(program, arguments);
}

void ApplicationRun::end() {
    const auto group = static_cast<pid_t>(running.processId());
    if (group <= 0)
        return;
    running.terminate();
    running.waitForFinished(10'000);
    // Whatever the application started goes with it.
    ::kill(-group, SIGKILL);
}

} // namespace tarnwick
