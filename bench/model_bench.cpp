// Main-thread cost of loading a conversation whose `get` reply is as large as the bridge
// allows: the longest time the main thread's event loop could not run while the reply was
// parsed and applied. Run by hand: build/bin/model-bench.
#include "LargestReply.h"
#include "StallMeter.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace tarnwick;

void loadLargestReply(benchmark::State& state) {
    const QByteArray bytes = bench::largestGetReply();
    Model model(std::make_shared<MemoryDefaults>(),
                bench::conversationsEngine({{QStringLiteral("c1"), bytes}}),
                [] { return QStringList(); });
    QCoro::waitFor(model.refresh());
    model.setSelected(QStringLiteral("c1"));
    qint64 worst = 0;
    for (auto _ : state) {
        const bench::StallMeter meter;
        QCoro::waitFor(model.load(QStringLiteral("c1")));
        worst = std::max(worst, meter.longestMs());
    }
    state.counters["reply_bytes"] = double(bytes.size());
    state.counters["turns"] = double(model.turns().size());
    state.counters["worst_main_thread_stall_ms"] = double(worst);
}
BENCHMARK(loadLargestReply)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
