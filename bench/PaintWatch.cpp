#include "PaintWatch.h"

#include "Support/Display/CloseButton.h"
#include "Support/VirtualServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr auto runLimit = std::chrono::seconds(120);

// The process group of each process, from /proc.
bool groupAlive(int group) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // State, parent, group: a zombie of the group no longer runs.
        if (fields.size() > 2 && fields.at(2).toInt() == group && fields.at(0) != "Z")
            return true;
    }
    return false;
}

QList<QByteArray> statFields(int pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

} // namespace

Child::Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    const std::size_t argumentCount = storage.size();
    for (const QString& variable : env.toStringList())
        storage.push_back(variable.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (std::size_t i = 0; i < storage.size(); ++i)
        (i < argumentCount ? argv : envp).push_back(storage[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t streams;
    posix_spawn_file_actions_init(&streams);
    posix_spawn_file_actions_addopen(&streams, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&streams, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &streams, &attributes, argv.data(), envp.data()) == 0)
        pid_ = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&streams);
}

Child::~Child() {
    end();
}

std::optional<int> Child::wait() {
    const auto deadline = Clock::now() + runLimit;
    while (Clock::now() < deadline) {
        int status = 0;
        rusage usage = {};
        if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
            reaped_ = true;
            const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
            cpu_ = ms(usage.ru_utime) + ms(usage.ru_stime);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        QThread::usleep(200);
    }
    return std::nullopt;
}

double Child::cpuMilliseconds() const {
    return cpu_;
}

// The whole group: politely, then for good, and until none of it runs any more.
void Child::end() {
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (!reaped_ && Clock::now() < deadline) {
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            reaped_ = true;
        else
            QThread::msleep(10);
    }
    ::kill(-pid_, SIGKILL);
    if (!reaped_)
        waitpid(pid_, &status, 0);
    while (groupAlive(pid_))
        QThread::msleep(10);
    pid_ = -1;
}

std::vector<int> processTree(int root) {
    std::multimap<int, int> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        const QList<QByteArray> fields = number ? statFields(pid) : QList<QByteArray>();
        if (fields.size() > 1)
            children.emplace(fields.at(1).toInt(), pid);
    }
    std::vector<int> members{root};
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto [first, last] = children.equal_range(members[i]);
        for (auto it = first; it != last; ++it)
            members.push_back(it->second);
    }
    return members;
}

long long pss(int pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

double cpuSeconds(int pid) {
    const QList<QByteArray> fields = statFields(pid);
    double ticks = 0;
    for (int field = 11; field <= 14; ++field)
        ticks += fields.value(field).toDouble();
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

QProcessEnvironment privateEnvironment(const QString& scratch, const QString& display) {
    const QDir root(scratch);
    for (const char* folder : {"home", "config/project-tarnwick", "runtime", "data", "cache"})
        root.mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // WebEngine's sandbox refuses to start as root.
    if (::geteuid() == 0 && !env.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")))
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox"));
    return env;
}

bool writeSettings(const QString& scratch, const QString& engine, const QString& workspace) {
    QFile defaults(QDir(scratch).filePath(QStringLiteral("config/project-tarnwick/defaults.json")));
    if (!defaults.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject settings{{QStringLiteral("executable"), engine},
                               {QStringLiteral("workspace"), workspace}};
    return defaults.write(QJsonDocument(settings).toJson()) > 0;
}

std::optional<QProcessEnvironment> demoEnvironment(const QString& scratch, const QString& display) {
    QProcessEnvironment env = privateEnvironment(scratch, display);
    const QString workspace = QDir(scratch).filePath(QStringLiteral("ws"));
    const QString seeder =
        QFileInfo(QStringLiteral(TARNWICK_TEST_ENGINE)).dir().filePath(QStringLiteral("seed-demo"));
    if (QProcess::execute(seeder, {workspace}) != 0 ||
        !writeSettings(scratch, QStringLiteral(TINY_ENGINE), workspace))
        return std::nullopt;
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    return env;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void report(const char* what, const std::vector<double>& values, const char* unit) {
    if (values.empty()) {
        std::printf("%-56s no measurement\n", what);
        return;
    }
    std::printf("%-56s median %8.1f %s  (min %.1f, max %.1f, %zu runs)\n", what, median(values),
                unit, *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), values.size());
}

PaintWatch::PaintWatch() {
    name_ = tarnwick::startVirtualServer(
        server_, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24")});
    if (name_.isEmpty())
        return;
    display_ = XOpenDisplay(name_.toLatin1().constData());
    int damageError = 0;
    if (display_ && !XDamageQueryExtension(display_, &damageEvent_, &damageError)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    if (!display_)
        return;
    // A window can go between an event and a question about it; the question then just fails.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
}

PaintWatch::~PaintWatch() {
    if (display_)
        XCloseDisplay(display_);
    server_.terminate();
    server_.waitForFinished();
}

std::optional<PaintWatch::Painted> PaintWatch::untilSettled(std::unique_ptr<Child>& child,
                                                            const QString& program,
                                                            const QStringList& arguments,
                                                            const QProcessEnvironment& env,
                                                            const QString& title, int quietMs) {
    drain();
    const auto start = Clock::now();
    child = std::make_unique<Child>(program, arguments, env);
    if (!child->started())
        return std::nullopt;
    QHash<unsigned long, Damage> damages;
    QHash<unsigned long, Clock::time_point> lastPaint;
    std::vector<unsigned long> shown;
    const int fd = ConnectionNumber(display_);
    std::optional<Painted> settled;
    while (!settled && Clock::now() - start < runLimit) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == CreateNotify &&
                event.xcreatewindow.parent == DefaultRootWindow(display_))
                damages.insert(
                    event.xcreatewindow.window,
                    XDamageCreate(display_, event.xcreatewindow.window, XDamageReportNonEmpty));
            else if (event.type == MapNotify)
                shown.push_back(event.xmap.window);
            else if (event.type == UnmapNotify || event.type == DestroyNotify)
                std::erase(shown, event.type == UnmapNotify ? event.xunmap.window
                                                            : event.xdestroywindow.window);
            else if (event.type == damageEvent_ + XDamageNotify) {
                const auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
                lastPaint.insert(damage->drawable, Clock::now());
                // Report the next damage too.
                XDamageSubtract(display_, damage->damage, None, None);
            }
        }
        const auto now = Clock::now();
        if (!shown.empty() && lastPaint.contains(shown.back()) &&
            this->title(shown.back()) == title &&
            now - lastPaint.value(shown.back()) > std::chrono::milliseconds(quietMs))
            settled =
                Painted{Milliseconds(lastPaint.value(shown.back()) - start).count(), shown.back()};
        pollfd readable{fd, POLLIN, 0};
        ::poll(&readable, 1, 20);
    }
    for (const Damage damage : damages)
        XDamageDestroy(display_, damage);
    return settled;
}

void PaintWatch::close(unsigned long window) {
    tarnwick::pressCloseButton(display_, window);
}

QString PaintWatch::title(unsigned long window) const {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    QString text;
    // The window's name in UTF-8: the older name property holds the dash of a title in
    // another encoding.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display_, "UTF8_STRING", False), &type, &format,
                           &items, &after, &data) == Success &&
        data)
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(items));
    if (data)
        XFree(data);
    return text;
}

void PaintWatch::drain() {
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
    }
}

} // namespace bench
