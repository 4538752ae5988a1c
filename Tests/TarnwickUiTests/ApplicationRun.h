#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarnwick {

// The application's program in the build tree's bundle.
QString applicationProgram();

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
    // What the application is started with, on the X display `display`, in English.
    QProcessEnvironment environment(const QString& display) const;

    void launch(const QString& display, const QStringList& arguments,
                const QString& program = applicationProgram());
    // Asks the running copy to quit, then ends whatever it started.
    void end();

    QProcess running;

private:
    QTemporaryDir scratch_;
    bool ready_ = false;
};

} // namespace tarnwick
