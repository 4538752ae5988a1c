// Start-up of the application, side by side in one run on a private virtual X display:
// - cold start until the first window is painted (the first damage the X server reports on a
//   window of the program), the application against a minimal Qt Widgets program that shows
//   one window;
// - a second launch while the application runs, from its start until it has handed over and
//   exited, with a reopen and in the background.
// Run by hand, on a private session bus: scripts/in-test-session build/bin/start-bench [ROUNDS]
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "Support/VirtualServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr auto runLimit = std::chrono::seconds(20);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A program started in a process group of its own with the given environment.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
        std::vector<QByteArray> storage;
        storage.push_back(QFile::encodeName(program));
        for (const QString& argument : arguments)
            storage.push_back(argument.toLocal8Bit());
        const QStringList variables = env.toStringList();
        const std::size_t argumentCount = storage.size();
        for (const QString& variable : variables)
            storage.push_back(variable.toLocal8Bit());
        std::vector<char*> argv, envp;
        for (std::size_t i = 0; i < storage.size(); ++i)
            (i < argumentCount ? argv : envp).push_back(storage[i].data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        // The programs' own output would bury the figures.
        posix_spawn_file_actions_t streams;
        posix_spawn_file_actions_init(&streams);
        posix_spawn_file_actions_addopen(&streams, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&streams, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, argv[0], &streams, &attributes, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&streams);
    }
    ~Child() { stop(); }

    bool started() const { return pid_ > 0; }
    // Waits for the exit; nothing when it does not come within the limit.
    std::optional<int> wait() {
        const auto deadline = Clock::now() + runLimit;
        while (Clock::now() < deadline) {
            int status = 0;
            if (wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::yield();
        }
        return std::nullopt;
    }
    // The processor time the ended child used, user and system, in milliseconds.
    double cpuMilliseconds() const {
        const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
        return ms(usage_.ru_utime) + ms(usage_.ru_stime);
    }
    void stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0 && Clock::now() < deadline)
            QThread::msleep(10);
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status, WNOHANG);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    rusage usage_ = {};
};

class VirtualDisplay {
public:
    VirtualDisplay() {
        name_ =
            tarnwick::startVirtualServer(server_, {QStringLiteral("-screen"), QStringLiteral("0"),
                                                   QStringLiteral("1600x1000x24")});
        if (name_.isEmpty())
            return;
        display_ = XOpenDisplay(name_.toLatin1().constData());
        if (display_ && !XDamageQueryExtension(display_, &damageEvent_, &damageError_)) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
        if (display_) {
            XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
            XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        }
    }
    ~VirtualDisplay() {
        if (display_)
            XCloseDisplay(display_);
        server_.terminate();
        server_.waitForFinished();
    }

    bool ready() const { return display_ != nullptr; }
    const QString& name() const { return name_; }

    // Starts the program and measures until the first paint on any of its windows.
    std::optional<double> untilFirstPaint(const QString& program, const QStringList& arguments,
                                          const QProcessEnvironment& env) {
        drain();
        const auto start = Clock::now();
        Child child(program, arguments, env);
        if (!child.started())
            return std::nullopt;
        std::optional<double> painted;
        const int fd = ConnectionNumber(display_);
        while (!painted && Clock::now() - start < runLimit) {
            if (!XPending(display_)) {
                pollfd readable{fd, POLLIN, 0};
                poll(&readable, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == CreateNotify && event.xcreatewindow.parent == root())
                damages_.push_back(
                    XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty));
            else if (event.type == damageEvent_ + XDamageNotify)
                painted = Milliseconds(Clock::now() - start).count();
        }
        child.stop();
        return painted;
    }

private:
    ::Window root() const { return DefaultRootWindow(display_); }

    void drain() {
        for (const Damage damage : damages_)
            XDamageDestroy(display_, damage);
        damages_.clear();
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

    QProcess server_;
    QString name_;
    ::Display* display_ = nullptr;
    int damageEvent_ = 0;
    int damageError_ = 0;
    std::vector<Damage> damages_;
};

// A home, settings and runtime folder of the application's own, on the engine test double.
QProcessEnvironment applicationEnvironment(const QTemporaryDir& scratch, const QString& display) {
    for (const char* folder : {"home", "config/project-tarnwick", "runtime", "data", "ws"})
        QDir(scratch.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(scratch.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile defaults(scratch.filePath(QStringLiteral("config/project-tarnwick/defaults.json")));
    if (defaults.open(QIODevice::WriteOnly))
        defaults.write(
            QJsonDocument(QJsonObject{
                              {QStringLiteral("executable"), QStringLiteral(ENGINE)},
                              {QStringLiteral("workspace"), scratch.filePath(QStringLiteral("ws"))},
                          })
                .toJson());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // WebEngine's sandbox refuses to start as root.
    if (geteuid() == 0 && !env.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")))
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));
    return env;
}

struct Run {
    double wall;
    double cpu;
};

// From the start of a program until it has exited with status 0.
std::optional<Run> untilExit(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& env) {
    const auto start = Clock::now();
    Child child(program, arguments, env);
    const std::optional<int> status = child.wait();
    if (!status || *status != 0)
        return std::nullopt;
    return Run{Milliseconds(Clock::now() - start).count(), child.cpuMilliseconds()};
}

void report(const char* what, const std::vector<double>& values) {
    if (values.empty())
        std::printf("%-52s no measurement\n", what);
    else
        std::printf("%-52s median %7.1f ms  (min %.1f, max %.1f, %zu runs)\n", what, median(values),
                    *std::min_element(values.begin(), values.end()),
                    *std::max_element(values.begin(), values.end()), values.size());
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    VirtualDisplay display;
    if (!display.ready()) {
        std::fprintf(stderr, "start-bench: needs Xvfb with the DAMAGE extension\n");
        return 1;
    }
    QTemporaryDir scratch;
    const QProcessEnvironment env = applicationEnvironment(scratch, display.name());

    struct Program {
        const char* name;
        QString path;
        QStringList arguments;
    };
    const QList<Program> programs = {
        {"minimal Qt Widgets window", QStringLiteral(MINIMAL_WINDOW), {}},
        {"minimal Qt Widgets window, shared GL contexts",
         QStringLiteral(MINIMAL_WINDOW),
         {QStringLiteral("--share-opengl-contexts")}},
        {"minimal Qt WebEngine window", QStringLiteral(MINIMAL_WEB_WINDOW), {}},
        {"ProjectTarnwick", QStringLiteral(APPLICATION), {}}};
    std::vector<std::vector<double>> painted(programs.size());
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype i = 0; i < programs.size(); ++i) {
            const Program& program = programs[i];
            if (const auto time = display.untilFirstPaint(program.path, program.arguments, env))
                painted[i].push_back(*time);
        }
    }
    std::printf("Cold start until the first window is painted\n");
    for (qsizetype i = 0; i < programs.size(); ++i)
        report((QByteArrayLiteral("  ") + programs[i].name).constData(), painted[i]);
    const std::vector<double>& application = painted.back();
    for (qsizetype i = 0; i + 1 < programs.size(); ++i) {
        if (!painted[i].empty() && !application.empty())
            std::printf("  ratio to the %s %.2f (goal at most 1.3)\n", programs[i].name,
                        median(application) / median(painted[i]));
    }

    Child running(QStringLiteral(APPLICATION), {QStringLiteral("--background")}, env);
    const QString socket = scratch.filePath(QStringLiteral("runtime/" BUNDLE_ID ".socket"));
    for (int wait = 0; wait < 1000 && !QFile::exists(socket); ++wait)
        QThread::msleep(10);
    const QString program = QStringLiteral(APPLICATION);
    const QList<std::pair<const char*, QStringList>> launches = {
        {"reopen", {}}, {"--background", {QStringLiteral("--background")}}};
    std::vector<double> floor, floorCpu;
    std::vector<std::vector<double>> wall(launches.size()), cpu(launches.size());
    for (int round = 0; round < 2 * rounds; ++round) {
        // The floor: a program that does nothing, started and awaited the same way.
        if (const auto run = untilExit(QStringLiteral("/bin/true"), {}, env)) {
            floor.push_back(run->wall);
            floorCpu.push_back(run->cpu);
        }
        for (qsizetype i = 0; i < launches.size(); ++i) {
            if (const auto run = untilExit(program, launches[i].second, env)) {
                wall[i].push_back(run->wall);
                cpu[i].push_back(run->cpu);
            }
        }
    }
    std::printf("Second launch until it has handed over and exited (goal median at most 30 ms)\n");
    report("  /bin/true (floor)", floor);
    report("  /bin/true (floor), processor time", floorCpu);
    for (qsizetype i = 0; i < launches.size(); ++i) {
        report((QByteArrayLiteral("  ") + launches[i].first).constData(), wall[i]);
        report((QByteArrayLiteral("  ") + launches[i].first + ", processor time").constData(),
               cpu[i]);
    }
    return 0;
}
