// The dashboard against its floors, side by side in one run: cold start to the first painted
// page and the memory of the program with its web helper processes, against the smallest Qt
// WebEngine program on the same saved page; then the CPU used over 60 s with the dashboard
// hidden, against a plain Qt event loop. Run by hand: build/bin/dashboard-bench [rounds] [idle-s]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

struct Program {
    const char* name;
    QString path;
    QStringList arguments;
};

// The parent of every process, from /proc.
QHash<int, int> parents() {
    QHash<int, int> parent;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parent.insert(pid, fields.at(1).toInt());
    }
    return parent;
}

// The process and every process below it.
QList<int> tree(int root) {
    const QHash<int, int> parent = parents();
    QList<int> members{root};
    for (qsizetype i = 0; i < members.size(); ++i) {
        for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
            if (it.value() == members.at(i))
                members.append(it.key());
        }
    }
    return members;
}

// Proportional set size in KiB: shared pages counted once across the tree.
qint64 pss(int pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

// User and system time, with that of reaped children, in seconds.
double cpu(int pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    double ticks = 0;
    for (int field = 11; field <= 14; ++field)
        ticks += fields.value(field).toDouble();
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

template <typename F> double sum(const QList<int>& pids, F measure) {
    double total = 0;
    for (int pid : pids)
        total += double(measure(pid));
    return total;
}

class Run {
public:
    explicit Run(const Program& program) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        clock_.start();
        process_.start(program.path, program.arguments);
    }
    ~Run() {
        process_.kill();
        process_.waitForFinished();
    }
    // Milliseconds from the start to "painted", or -1.
    qint64 painted() {
        while (process_.waitForReadyRead(60'000)) {
            if (process_.readAll().contains("painted"))
                return clock_.elapsed();
        }
        return -1;
    }
    int pid() const { return int(process_.processId()); }

private:
    QProcess process_;
    QElapsedTimer clock_;
};

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int rounds = arguments.value(1, QStringLiteral("5")).toInt();
    const int idleSeconds = arguments.value(2, QStringLiteral("60")).toInt();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    const QString workspace = home.path() + QStringLiteral("/workspace");
    const QString seeder =
        QFileInfo(QStringLiteral(TARNWICK_TEST_ENGINE)).dir().filePath(QStringLiteral("seed-demo"));
    if (QProcess::execute(seeder, {workspace}) != 0) {
        std::fprintf(stderr, "cannot seed the demo workspace\n");
        return 1;
    }
    const QString bin = QCoreApplication::applicationDirPath();
    const Program dashboard{"dashboard", bin + QStringLiteral("/dashboard-probe"), {workspace}};
    const Program floor{"web floor",
                        bin + QStringLiteral("/web-floor"),
                        {workspace + QStringLiteral("/dashboard/index.html")}};

    QList<double> starts[2], memory[2];
    for (int round = 0; round < rounds; ++round) {
        int index = 0;
        for (const Program& program : {dashboard, floor}) {
            Run run(program);
            starts[index].append(double(run.painted()));
            QThread::sleep(2);
            const QList<int> processes = tree(run.pid());
            memory[index].append(sum(processes, pss) / 1024.0);
            std::printf("%s: %lld ms, %.1f MiB in %lld processes\n", program.name,
                        qint64(starts[index].back()), memory[index].back(),
                        qint64(processes.size()));
            ++index;
        }
    }
    std::printf("cold start to first painted page (median of %d): dashboard %.0f ms, floor "
                "%.0f ms, ratio %.2f\n",
                rounds, median(starts[0]), median(starts[1]),
                median(starts[0]) / median(starts[1]));
    std::printf("memory with helper processes (PSS, median): dashboard %.1f MiB, floor %.1f MiB, "
                "ratio %.2f\n",
                median(memory[0]), median(memory[1]), median(memory[0]) / median(memory[1]));

    Run hidden({"dashboard", dashboard.path, {workspace, QStringLiteral("--hide")}});
    Run loop({"event loop", bin + QStringLiteral("/idle-floor"), {}});
    hidden.painted();
    loop.painted();
    QThread::sleep(3);
    const QList<int> hiddenTree = tree(hidden.pid());
    const double hiddenBefore = sum(hiddenTree, cpu);
    const double loopBefore = cpu(loop.pid());
    QThread::sleep(idleSeconds);
    const double hiddenUsed = sum(tree(hidden.pid()), cpu) - hiddenBefore;
    const double loopUsed = cpu(loop.pid()) - loopBefore;
    std::printf("CPU over %d s idle, dashboard hidden: dashboard %.0f ms (%.4f %% of a core), "
                "plain event loop %.0f ms (%.4f %%)\n",
                idleSeconds, hiddenUsed * 1000, hiddenUsed * 100 / idleSeconds, loopUsed * 1000,
                loopUsed * 100 / idleSeconds);
    return 0;
}
