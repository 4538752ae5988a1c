#include "HeadlessWeston.h"

#include "ApplicationRun.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace tarnwick {
namespace {

QProcessEnvironment inRuntime(const QString& runtime) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), HeadlessWeston::socketName());
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

} // namespace

// The debug protocol lets the test read the compositor's scene graph.
HeadlessWeston::HeadlessWeston(const QString& runtime) : runtime_(runtime) {
    compositor_.setProcessEnvironment(inRuntime(runtime));
    compositor_.setStandardOutputFile(runtime + QStringLiteral("/weston.log"));
    compositor_.setStandardErrorFile(runtime + QStringLiteral("/weston.log"), QIODevice::Append);
    compositor_.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=headless-backend.so"),
                       QStringLiteral("--socket=") + socketName(), QStringLiteral("--no-config"),
                       QStringLiteral("--idle-time=0"), QStringLiteral("--debug")});
    ready_ = compositor_.waitForStarted() && waitFor([this] {
                 return compositor_.state() == QProcess::Running &&
                        QFile::exists(runtime_ + QLatin1Char('/') + socketName());
             });
}

HeadlessWeston::~HeadlessWeston() {
    compositor_.terminate();
    if (!compositor_.waitForFinished(10'000))
        compositor_.kill();
    compositor_.waitForFinished();
}

// The scene graph lists each view that the shell maps, with its role, process and title, as in
//     View 0 (role xdg_toplevel, PID 42, surface ID 3, top-level window 'Title' of app, 0x…):
QStringList HeadlessWeston::shown(qint64 pid) const {
    QProcess debug;
    debug.setProcessEnvironment(inRuntime(runtime_));
    debug.start(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
    if (!debug.waitForFinished(10'000))
        return {};
    const QRegularExpression view(
        QStringLiteral(
            "View \\d+ \\(role xdg_toplevel, PID %1, [^\\n]*top-level window '([^\\n]*)' of ")
            .arg(pid));
    QStringList titles;
    for (const QRegularExpressionMatch& match :
         view.globalMatch(QString::fromUtf8(debug.readAllStandardOutput())))
        titles.append(match.captured(1));
    return titles;
}

} // namespace tarnwick
