// The dashboard as a person runs it, against its floors, side by side in one run on a private
// virtual X display: the application with a small compiled engine that names the saved pages
// of a demo workspace at once, against the smallest Qt WebEngine program on the same page.
// - cold start until the window that stays has painted the page for the last time;
// - memory of each program with its helper processes (PSS), once the page is painted;
// - the CPU used over 60 s with the dashboard window closed and its page kept, and over the
//   60 s after them, against a plain Qt event loop.
// A warm-up round first, then the two programs in alternating order; each program's whole
// process group is ended before the next one starts.
// Run by hand: scripts/in-test-session build/bin/dashboard-bench [rounds] [idle-seconds]
#include "PaintWatch.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

struct Program {
    const char* name;
    QString path;
    QStringList arguments;
    // The title of the window that stays once it shows the page.
    QString title;
};

double sumOver(const std::vector<int>& pids, double (*measure)(int)) {
    double total = 0;
    for (int pid : pids)
        total += measure(pid);
    return total;
}

// CPU seconds used so far by the dashboard with its helper processes, by the helpers alone,
// and by the plain event loop.
struct Usage {
    double all;
    double helpers;
    double loop;
};

double pssMiB(int pid) {
    return double(bench::pss(pid)) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int rounds = std::max(1, arguments.value(1, QStringLiteral("5")).toInt());
    const int idleSeconds = std::max(1, arguments.value(2, QStringLiteral("60")).toInt());
    bench::PaintWatch watch;
    if (!watch.ready()) {
        std::fprintf(stderr, "dashboard-bench: needs Xvfb with the DAMAGE extension\n");
        return 1;
    }
    QTemporaryDir scratch;
    const std::optional<QProcessEnvironment> demo =
        bench::demoEnvironment(scratch.path(), watch.name());
    if (!demo) {
        std::fprintf(stderr, "dashboard-bench: cannot seed the demo workspace\n");
        return 1;
    }
    const QProcessEnvironment& env = *demo;
    const QString workspace = scratch.filePath(QStringLiteral("ws"));
    const Program programs[] = {
        {"dashboard",
         QStringLiteral(APPLICATION),
         {},
         QStringLiteral("Tarnwick: Overview — Saved pages")},
        {"web floor",
         QCoreApplication::applicationDirPath() + QStringLiteral("/web-floor"),
         {workspace + QStringLiteral("/dashboard/index.html")},
         QStringLiteral("Tarnwick: Overview")},
    };

    std::vector<double> starts[2], memory[2];
    for (int round = 0; round <= rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int index = round % 2 ? turn : 1 - turn;
            const Program& program = programs[index];
            std::unique_ptr<bench::Child> child;
            const auto painted =
                watch.untilSettled(child, program.path, program.arguments, env, program.title);
            if (!painted || round == 0)
                continue;
            const std::vector<int> processes = bench::processTree(child->pid());
            starts[index].push_back(painted->milliseconds);
            memory[index].push_back(sumOver(processes, pssMiB));
            std::printf("%s: %.0f ms, %.1f MiB in %zu processes\n", program.name,
                        starts[index].back(), memory[index].back(), processes.size());
        }
    }
    std::printf("Cold start until the page is painted in the window that stays\n");
    bench::report("  dashboard", starts[0]);
    bench::report("  minimal Qt WebEngine window (floor)", starts[1]);
    std::printf("  ratio %.2f (goal at most 1.3)\n",
                bench::median(starts[0]) / bench::median(starts[1]));
    std::printf("Memory with helper processes (PSS)\n");
    bench::report("  dashboard", memory[0], "MiB");
    bench::report("  minimal Qt WebEngine window (floor)", memory[1], "MiB");
    std::printf("  ratio %.2f (goal at most 1.2)\n",
                bench::median(memory[0]) / bench::median(memory[1]));

    // The dashboard window closed with its page kept, beside a plain event loop.
    std::unique_ptr<bench::Child> hidden;
    const auto painted =
        watch.untilSettled(hidden, programs[0].path, programs[0].arguments, env, programs[0].title);
    if (!painted) {
        std::fprintf(stderr, "dashboard-bench: the dashboard never painted its page\n");
        return 1;
    }
    watch.close(painted->window);
    bench::Child loop(QCoreApplication::applicationDirPath() + QStringLiteral("/idle-floor"), {},
                      env);
    QThread::sleep(3);
    const std::vector<int> tree = bench::processTree(hidden->pid());
    const std::vector<int> helpers(tree.begin() + 1, tree.end());
    const auto usage = [&tree, &helpers, &loop] {
        return Usage{sumOver(tree, bench::cpuSeconds), sumOver(helpers, bench::cpuSeconds),
                     bench::cpuSeconds(loop.pid())};
    };
    const auto share = [idleSeconds](double seconds) { return seconds * 100 / idleSeconds; };
    std::printf("CPU over %d s idle with the dashboard window closed and its page kept\n",
                idleSeconds);
    // The first span holds what the page does once on being hidden; the second only what
    // keeps coming back.
    Usage before = usage();
    for (const char* span : {"first", "next"}) {
        QThread::sleep(idleSeconds);
        const Usage after = usage();
        const double used = after.all - before.all;
        const double helpersUsed = after.helpers - before.helpers;
        const double loopUsed = after.loop - before.loop;
        std::printf("  the %s %d s: dashboard %.0f ms (%.4f %% of a core; goal under 0.05 %%), of "
                    "which its web helper processes %.0f ms (%.4f %%); plain Qt event loop "
                    "(floor) %.0f ms (%.4f %%)\n",
                    span, idleSeconds, used * 1000, share(used), helpersUsed * 1000,
                    share(helpersUsed), loopUsed * 1000, share(loopUsed));
        before = after;
    }
    return 0;
}
