#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

struct _XDisplay;

namespace bench {

// A program started in a process group of its own, with its output on /dev/null. Ending it
// ends the whole group and waits until every member is gone, so nothing of it still runs while
// the next program is measured.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Waits for the exit of the program itself: its status, or nothing within two minutes.
    std::optional<int> wait();
    // The processor time the exited program used, user and system, in milliseconds.
    double cpuMilliseconds() const;
    void end();

private:
    int pid_ = -1;
    bool reaped_ = false;
    double cpu_ = 0;
};

// The processes of a tree, from /proc: the root and everything below it.
std::vector<int> processTree(int root);
// Proportional set size in KiB (shared pages counted once across processes).
long long pss(int pid);
// User and system time in seconds, with that of reaped children.
double cpuSeconds(int pid);

// A home, settings, runtime and data folder of the benchmark's own under `scratch`: the
// environment to start the application in, on `display`, with nothing of the person's.
QProcessEnvironment privateEnvironment(const QString& scratch, const QString& display);
// Stores `engine` and `workspace` as the application's settings in that environment.
bool writeSettings(const QString& scratch, const QString& engine, const QString& workspace);

// A home, settings, runtime folder and demo workspace of the benchmark's own under `scratch`,
// with the small compiled engine as the application's engine: the environment to start the
// application and its floors in, on `display`. Empty when the workspace cannot be seeded.
std::optional<QProcessEnvironment> demoEnvironment(const QString& scratch, const QString& display);

double median(std::vector<double> values);
void report(const char* what, const std::vector<double>& values, const char* unit = "ms");

// A private virtual X server, watched from outside as a person sees it.
class PaintWatch {
public:
    PaintWatch();
    ~PaintWatch();
    bool ready() const { return display_ != nullptr; }
    const QString& name() const { return name_; }

    struct Painted {
        // From the start until the last repaint of the window that stays.
        double milliseconds;
        unsigned long window;
    };
    // Starts the program into `child` and follows its top-level windows until the one that
    // stays carries `title` and has not repainted for `quietMs`: when did it repaint last. The
    // child stays running for the caller.
    std::optional<Painted> untilSettled(std::unique_ptr<Child>& child, const QString& program,
                                        const QStringList& arguments,
                                        const QProcessEnvironment& env, const QString& title,
                                        int quietMs = 1'500);
    // What the window's close button does.
    void close(unsigned long window);

private:
    QString title(unsigned long window) const;
    void drain();

    QProcess server_;
    QString name_;
    _XDisplay* display_ = nullptr;
    int damageEvent_ = 0;
};

} // namespace bench
