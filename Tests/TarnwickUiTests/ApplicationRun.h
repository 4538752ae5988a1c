#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <sys/types.h>

namespace tarnwick {

// The application's program in the build tree's bundle.
QString applicationProgram();

// Waits until `condition` holds, or gives up after `milliseconds`.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 60'000);

// The application itself as a child process, with a home, settings, runtime and data folder of
// its own in a scratch folder; its settings name the engine test double and the folder `ws`
// there as its workspace. It runs in a process group of its own with its output in `app.log`,
// and everything in that group ends with the run.
class ApplicationRun {
public:
    ApplicationRun();
    ~ApplicationRun() { end(); }
    ApplicationRun(const ApplicationRun&) = delete;
    ApplicationRun& operator=(const ApplicationRun&) = delete;

    // Whether the folders and the settings were written.
    bool ready() const { return ready_; }
    QString path(const char* name) const { return scratch_.filePath(QString::fromLatin1(name)); }
    // Fills the workspace with the engine double's demo: projects, conversations and saved
    // dashboard pages.
    bool seedDemo() const;
    // Names `program` as the engine in the settings, in place of the test double.
    bool setEngine(const QString& program) const;
    // What the application is started with, on the X display `display`, in English.
    QProcessEnvironment environment(const QString& display) const;

    void launch(const QString& display, const QStringList& arguments,
                const QString& program = applicationProgram());
    void launch(const QProcessEnvironment& env, const QStringList& arguments,
                const QString& program = applicationProgram());
    // A second launch with `env`, which hands its arguments to the running copy: its exit
    // status, or -1 when it did not end.
    int launchAgain(const QProcessEnvironment& env, const QStringList& arguments = {}) const;
    // Asks the running copy to quit, then ends whatever it started.
    void end();
    // The processes whose engine workspace is this run's: its engine calls and whatever
    // they started.
    QList<pid_t> engineProcesses() const;

    QProcess running;

private:
    QTemporaryDir scratch_;
    bool ready_ = false;
};

} // namespace tarnwick
