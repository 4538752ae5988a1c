// The bridge's own cost, every comparison interleaved in one process because these machines
// drift between runs: a call of a trivial engine against a bare spawn of the same program and
// against QProcess, and draining an 8 MiB reply against the least any reader must do.
#include "TarnwickCore/Bridge/Bridge.h"
#include "TarnwickCore/Bridge/Child.h"
#include "TarnwickCore/Bridge/ChildEnvironment.h"
#include "drain_floor.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// posix_spawn and waitpid with the standard streams on /dev/null: the floor for any bridge.
void spawnAndWait(std::vector<const char*> argv) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()),
                    environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

struct Measure {
    Measure(const char* name, std::function<void()> once) : name(name), once(std::move(once)) {}

    const char* name;
    std::function<void()> once;
    std::vector<double> micros;

    double percentile(double p) {
        std::sort(micros.begin(), micros.end());
        return micros[std::min(micros.size() - 1, size_t(p * double(micros.size())))];
    }
};

// Every round runs the measures in a new order, so that none always follows the same one: a
// measure right after the 8 MiB drains finds the caches cold, one right after a spawn finds
// the spawn's paths warm.
void runInterleaved(std::vector<Measure>& measures, int rounds, int warmUp) {
    std::vector<size_t> order(measures.size());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 shuffler(1);
    for (int round = -warmUp; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (const size_t index : order) {
            Measure& measure = measures[index];
            const Clock::time_point start = Clock::now();
            measure.once();
            const double micros =
                std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (round >= 0)
                measure.micros.push_back(micros);
        }
    }
}

void report(std::vector<Measure>& measures) {
    std::printf("%-14s %10s %10s %10s\n", "", "p10 us", "median us", "p90 us");
    for (Measure& measure : measures)
        std::printf("%-14s %10.0f %10.0f %10.0f\n", measure.name, measure.percentile(0.1),
                    measure.percentile(0.5), measure.percentile(0.9));
}

double median(std::vector<Measure>& measures, const char* name) {
    for (Measure& measure : measures)
        if (std::string_view(measure.name) == name)
            return measure.percentile(0.5);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    QTemporaryDir workspace;
    const QString replyFile = workspace.filePath(QStringLiteral("reply"));
    QFile reply(replyFile);
    if (!reply.open(QIODevice::WriteOnly) || reply.write(QByteArray(8 * 1024 * 1024, 'x')) < 0)
        return 1;
    reply.close();
    const QByteArray replyPath = QFile::encodeName(replyFile);

    // Every side starts its children with the same environment: this process's, which holds
    // the workspace the bridge hands over, so the bridge's copy of it changes nothing.
    const QByteArray home = QFile::encodeName(workspace.path());
    ::setenv("TARNWICK_HOME", home.constData(), 1);
    const tarnwick::ChildEnvironment inherited = tarnwick::ChildEnvironment::inheritedWith(
        tarnwick::InheritedEnvironment::current(), "TARNWICK_HOME", home);

    const tarnwick::Backend backend{QStringLiteral(TINY_ENGINE), workspace.path()};
    const tarnwick::TextMap request{{QStringLiteral("q"), QString()}};
    const QStringList engine = {QStringLiteral(TINY_ENGINE), QStringLiteral("full"),
                                QStringLiteral("assistant"), QStringLiteral("status")};
    const QStringList cat = {QStringLiteral("/bin/cat"), replyFile};

    std::vector<Measure> calls = {
        {"bridge", [&] { QCoro::waitFor(backend.call(QStringLiteral("status"), request, 20)); }},
        {"child", [&] { tarnwick::Child().spawn(engine, inherited, R"({"q":""})", 20); }},
        {"bare spawn",
         [] {
             spawnAndWait({TINY_ENGINE, "full", "assistant", "status"});
         }},
        {"QProcess",
         [&] {
             QProcess process;
             process.start(engine[0], engine.mid(1));
             process.write(R"({"q":""})");
             process.closeWriteChannel();
             process.waitForFinished();
             process.readAllStandardOutput();
         }},
        {"drain 8 MiB", [&] { tarnwick::Child().spawn(cat, inherited, {}, 20); }},
        {"drain floor", [&] { drain_floor("/bin/cat", replyPath.constData(), 1 << 20); }},
    };
    runInterleaved(calls, rounds, 10);
    report(calls);
    std::printf("\nmedian ratios: bridge/bare spawn %.2f (goal <= 1.25), bridge/QProcess %.2f "
                "(goal < 1), drain/floor %.2f (goal <= 1.3)\n",
                median(calls, "bridge") / median(calls, "bare spawn"),
                median(calls, "bridge") / median(calls, "QProcess"),
                median(calls, "drain 8 MiB") / median(calls, "drain floor"));
    return 0;
}
