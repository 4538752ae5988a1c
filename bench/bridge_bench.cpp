// The bridge's own cost: a call of a trivial engine against a bare spawn of the same
// program and against QProcess, and draining an 8 MiB reply against cat to /dev/null.
#include "TarnwickCore/Bridge/Bridge.h"
#include "TarnwickCore/Bridge/Child.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <vector>

extern char** environ;

namespace {

using tarnwick::Backend;

QTemporaryDir* workspace = nullptr;

QString replyFile() {
    return workspace->filePath(QStringLiteral("reply"));
}

void medianOfMany(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(15)->ReportAggregatesOnly();
}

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

void bridgeCall(benchmark::State& state) {
    const Backend backend{QStringLiteral(TINY_ENGINE), workspace->path()};
    for (auto _ : state) {
        QByteArray reply =
            QCoro::waitFor(backend.call(QStringLiteral("status"), {{QStringLiteral("q"), {}}}, 20));
        benchmark::DoNotOptimize(reply);
    }
}

void bareSpawn(benchmark::State& state) {
    for (auto _ : state)
        spawnAndWait({TINY_ENGINE, "full", "assistant", "status"});
}

void qprocess(benchmark::State& state) {
    for (auto _ : state) {
        QProcess process;
        process.start(
            QStringLiteral(TINY_ENGINE),
            {QStringLiteral("full"), QStringLiteral("assistant"), QStringLiteral("status")});
        process.write(R"({"q":""})");
        process.closeWriteChannel();
        process.waitForFinished();
        QByteArray reply = process.readAllStandardOutput();
        benchmark::DoNotOptimize(reply);
    }
}

void drainReply(benchmark::State& state) {
    const QStringList arguments = {QStringLiteral("/bin/cat"), replyFile()};
    for (auto _ : state) {
        tarnwick::Child child;
        auto result = child.spawn(arguments, {}, {}, 20);
        benchmark::DoNotOptimize(result);
    }
}

void catToNull(benchmark::State& state) {
    const QByteArray file = QFile::encodeName(replyFile());
    for (auto _ : state)
        spawnAndWait({"/bin/cat", file.constData()});
}

// Prints the benchmarks as usual and keeps each one's median for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                medians[QString::fromStdString(run.run_name.function_name)] =
                    run.GetAdjustedRealTime();
        }
    }
    double ratio(const char* a, const char* b) const {
        return medians.value(QString::fromUtf8(a)) / medians.value(QString::fromUtf8(b));
    }

private:
    QMap<QString, double> medians;
};

} // namespace

BENCHMARK(bridgeCall)->Apply(medianOfMany);
BENCHMARK(bareSpawn)->Apply(medianOfMany);
BENCHMARK(qprocess)->Apply(medianOfMany);
BENCHMARK(drainReply)->Apply(medianOfMany);
BENCHMARK(catToNull)->Apply(medianOfMany);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    workspace = &dir;
    QFile reply(replyFile());
    if (!reply.open(QIODevice::WriteOnly) || reply.write(QByteArray(8 * 1024 * 1024, 'x')) < 0)
        return 1;
    reply.close();

    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmedian ratios: bridge/bare spawn %.2f (goal <= 1.3), bridge/QProcess %.2f "
                "(goal < 1), drain/cat %.2f (goal <= 1.5)\n",
                reporter.ratio("bridgeCall", "bareSpawn"), reporter.ratio("bridgeCall", "qprocess"),
                reporter.ratio("drainReply", "catToNull"));
    benchmark::Shutdown();
    return 0;
}
