// The application idle, as a person runs it: the signed bundle with its engine inside (as
// scripts/run --demo builds it), started on a private virtual X display with the dashboard
// shown, then with every window closed; beside it a plain Qt event loop. Over the idle time it
// reports the processor time of the application with its helper processes, and apart from it
// that of the engine processes the secret watch starts every 5 s (the engine's own cost), each
// application thread's share, and a program of the application's resident size that only wakes
// every 5 s: what waking alone costs a program that large on the machine at hand. Beside them
// the watch's own work runs by the shortest road, in a program as large and in a small one:
// the floor of any application that watches as the application must.
// Run by hand, on a private session bus, after scripts/run --demo has built the bundle:
//     scripts/in-test-session build/bin/idle-bench [ROUNDS] [IDLE-SECONDS] [PROGRAM]
#include "PaintWatch.h"
#include "Support/VirtualServer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// A process's parent and its own and its reaped children's processor time, from /proc.
struct ProcessTimes {
    int parent = 0;
    double own = 0;
    double reaped = 0;
    QByteArray name;
};

std::optional<ProcessTimes> timesOf(int pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (open < 0 || fields.size() < 15)
        return std::nullopt;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    return ProcessTimes{fields.at(1).toInt(),
                        (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick,
                        (fields.at(13).toDouble() + fields.at(14).toDouble()) / tick,
                        text.mid(open + 1, close - open - 1)};
}

struct Split {
    // The application and its helper processes (the web view's), live.
    double application = 0;
    // Of which the web view's helper processes, that hold the hidden page.
    double helpers = 0;
    // Engine processes: reaped by the application, or still running.
    double engine = 0;
};

// The application's tree: its own processes by name, every other descendant an engine.
Split split(int root) {
    QHash<int, ProcessTimes> all;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (const auto times = number ? timesOf(pid) : std::nullopt)
            all.insert(pid, *times);
    }
    Split result;
    QList<int> members{root};
    for (qsizetype i = 0; i < members.size(); ++i) {
        const ProcessTimes& one = all.value(members.at(i));
        const bool helper = one.name.startsWith("QtWebEngineProc");
        const bool own = members.at(i) == root || helper;
        (own ? result.application : result.engine) += one.own;
        // What the application reaped is its engines; the web view's helpers reap their own.
        if (members.at(i) == root)
            result.engine += one.reaped;
        else if (own)
            result.application += one.reaped;
        if (helper)
            result.helpers += one.own + one.reaped;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.value().parent == members.at(i))
                members.append(it.key());
        }
    }
    return result;
}

// The processor time of each thread of a process, in milliseconds, by thread id, from the
// scheduler's own count (exact, where the tick-based figures of /proc/<pid>/stat round to
// 10 ms), with the thread's name.
struct ThreadTime {
    QByteArray name;
    double milliseconds = 0;
};

QHash<int, ThreadTime> threadTimes(int pid) {
    QHash<int, ThreadTime> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        QFile comm(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        if (!schedstat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const double nanoseconds = schedstat.readAll().split(' ').value(0).toDouble();
        threads.insert(tid.toInt(), {comm.readAll().trimmed(), nanoseconds / 1e6});
    }
    return threads;
}

// Each thread of the application that ran in the idle time, busiest first, with its share of
// one pass of the secret watch (every 5 s). The main thread is the one whose id is the
// process's; threads made in the idle time count from zero.
void reportThreads(int pid, const QHash<int, ThreadTime>& before,
                   const QHash<int, ThreadTime>& after, double process, int idle) {
    QList<std::pair<double, QByteArray>> used;
    double live = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const double delta = it->milliseconds - before.value(it.key()).milliseconds;
        live += delta;
        if (delta >= 0.05)
            used.append({delta, it.key() == pid ? QByteArray("main") : it->name});
    }
    std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a > b; });
    const double passes = idle / 5.0;
    std::printf("  threads of the application process (ms over %d s, ms per 5-s pass):", idle);
    for (const auto& [milliseconds, name] : used)
        std::printf(" %s %.1f (%.2f);", name.constData(), milliseconds, milliseconds / passes);
    // Threads that ended in the idle time (the engine calls' output readers) leave only the
    // process's tick-based total, good to 10 ms.
    std::printf(" ended threads about %.0f\n", std::max(0.0, process * 1000 - live));
}

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
QByteArray loadAverages() {
    QFile load(QStringLiteral("/proc/loadavg"));
    if (!load.open(QIODevice::ReadOnly))
        return "unknown";
    return load.readAll().split(' ').mid(0, 3).join(' ');
}

// The resident size of a process in KiB.
qint64 residentKiB(int pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// A process's own processor time, without its reaped children's.
double ownTime(const QProcess& process) {
    return timesOf(int(process.processId())).value_or(ProcessTimes{}).own;
}

// The bundle that holds the program, which ends in Contents/bin/<name>.
QString bundleOf(const QString& program) {
    return QDir::cleanPath(program + QStringLiteral("/../../.."));
}

// Whether the kernel samples memory access, whose clearing of page-table bits a large program
// pays for at its next wake on some virtual machines: "on", "off" or "absent".
QByteArray accessSampling() {
    QByteArray states;
    const QString folder = QStringLiteral("/sys/kernel/mm/damon/admin/kdamonds");
    for (const QString& one : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile state(folder + QLatin1Char('/') + one + QStringLiteral("/state"));
        if (state.open(QIODevice::ReadOnly))
            states += (states.isEmpty() ? "" : " ") + state.readAll().trimmed();
    }
    return states.isEmpty() ? QByteArray("absent") : states;
}

// Asks every top-level window of the process to close, as a window manager's close button
// does.
int closeWindows(const QString& display, int pid) {
    Display* x = XOpenDisplay(display.toLatin1().constData());
    if (!x)
        return 0;
    const Atom pidAtom = XInternAtom(x, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(x, "WM_DELETE_WINDOW", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
    int closed = 0;
    for (unsigned int i = 0; i < count; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && items == 1 && int(*reinterpret_cast<unsigned long*>(data)) == pid) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(x, children[i], False, NoEventMask, &event);
            ++closed;
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    XSync(x, False);
    XCloseDisplay(x);
    return closed;
}

// A demo workspace with nothing pending, so that no secret window opens while it idles.
QProcessEnvironment applicationEnvironment(const QTemporaryDir& scratch, const QString& display) {
    const QProcessEnvironment env = bench::privateEnvironment(scratch.path(), display);
    const QString workspace = scratch.filePath(QStringLiteral("workspace"));
    QProcess::execute(QStringLiteral(ENGINE_DIR "/seed-demo"), {workspace});
    QFile pending(workspace + QStringLiteral("/double/secret.json"));
    if (pending.open(QIODevice::WriteOnly))
        pending.write(R"({"requests": []})");
    bench::writeSettings(scratch.path(), QStringLiteral(ENGINE_DIR "/project-tarnwick"), workspace);
    return env;
}

void stop(QProcess& process) {
    const auto group = static_cast<pid_t>(process.processId());
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished();
    if (group > 0)
        ::kill(-group, SIGKILL);
}

double percent(double seconds, int idle) {
    return seconds * 100 / idle;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int idle = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    const QString program = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(PROGRAM);
    if (!QFile::exists(program)) {
        std::fprintf(stderr, "idle-bench: %s is missing; scripts/run --demo builds it\n",
                     qPrintable(program));
        return 1;
    }
    QProcess server;
    const QString display = tarnwick::startVirtualServer(
        server, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24")});
    if (display.isEmpty()) {
        std::fprintf(stderr, "idle-bench: needs Xvfb\n");
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir scratch;
        QProcess application, loop;
        application.setProcessEnvironment(applicationEnvironment(scratch, display));
        application.setStandardOutputFile(QProcess::nullDevice());
        application.setStandardErrorFile(QProcess::nullDevice());
        application.start(program, {});
        loop.start(QStringLiteral(IDLE_FLOOR), {});
        loop.waitForStarted();
        // The dashboard is shown, its page loaded and the secret watch under way; then every
        // window goes.
        QThread::sleep(15);
        const int pid = int(application.processId());
        const int closed = closeWindows(display, pid);
        // A program as large as the application that only wakes as often as its secret watch.
        const qint64 size = residentKiB(pid);
        QProcess waking;
        waking.start(QStringLiteral(IDLE_FLOOR), {QString::number(5), QString::number(size)});
        // The watch's own work by the shortest road, in a program as large and in a small one.
        QProcess watchLarge, watchSmall;
        for (QProcess* watch : {&watchLarge, &watchSmall}) {
            watch->setProcessEnvironment(application.processEnvironment());
            QStringList arguments = {bundleOf(program),
                                     scratch.filePath(QStringLiteral("workspace"))};
            if (watch == &watchLarge)
                arguments.append(QString::number(size));
            watch->start(QStringLiteral(WATCH_FLOOR), arguments);
        }
        QThread::sleep(5);
        const double wakingBefore = ownTime(waking);
        const double largeBefore = ownTime(watchLarge), smallBefore = ownTime(watchSmall);
        const Split before = split(pid);
        const QHash<int, ThreadTime> threadsBefore = threadTimes(pid);
        const double ownBefore = timesOf(pid).value_or(ProcessTimes{}).own;
        const double loopBefore = ownTime(loop);
        QThread::sleep(idle);
        const Split after = split(pid);
        const QHash<int, ThreadTime> threadsAfter = threadTimes(pid);
        const double loopUsed = ownTime(loop) - loopBefore;
        const double wakingUsed = ownTime(waking) - wakingBefore;
        const double largeUsed = ownTime(watchLarge) - largeBefore;
        const double smallUsed = ownTime(watchSmall) - smallBefore;
        const double used = after.application - before.application;
        const double helpers = after.helpers - before.helpers;
        const double engine = after.engine - before.engine;
        std::printf("round %d (%d windows closed), %d s idle: application with helpers %.0f ms "
                    "(%.4f %% of a core; goal under 0.05 %%), of which the web helpers that "
                    "keep the hidden page %.0f ms (%.4f %%; goal under 0.05 %%), engine "
                    "processes %.0f ms (%.4f %%), plain event loop %.0f ms (%.4f %%)\n",
                    round + 1, closed, idle, used * 1000, percent(used, idle), helpers * 1000,
                    percent(helpers, idle), engine * 1000, percent(engine, idle), loopUsed * 1000,
                    percent(loopUsed, idle));
        const double process = timesOf(pid).value_or(ProcessTimes{}).own - ownBefore;
        std::printf("  load averages at the end of the idle time: %s\n",
                    loadAverages().constData());
        reportThreads(pid, threadsBefore, threadsAfter, process, idle);
        std::printf("  a program of the application's resident size (%lld MiB) that only wakes "
                    "every 5 s: %.0f ms (%.4f %%)\n",
                    size / 1024, wakingUsed * 1000, percent(wakingUsed, idle));
        std::printf("  the watch's own work every 5 s by the shortest road (engine processes "
                    "apart): in a program of that size %.0f ms (%.4f %%), in a small one %.0f ms "
                    "(%.4f %%)\n",
                    largeUsed * 1000, percent(largeUsed, idle), smallUsed * 1000,
                    percent(smallUsed, idle));
        std::printf("  memory access sampling of the machine (charged to a large program at "
                    "each wake): %s\n",
                    accessSampling().constData());
        std::fflush(stdout);
        stop(application);
        stop(loop);
        stop(waking);
        stop(watchLarge);
        stop(watchSmall);
    }
    server.terminate();
    server.waitForFinished();
    return 0;
}
