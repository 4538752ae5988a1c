// Main-thread cost of showing the largest conversation the bridge can carry in the assistant
// window: the longest stall while it opens, and the longest frame while it is scrolled, a
// wheel step at a time and by jumps of the scroll bar. Run by hand: build/bin/assistant-bench.
#include "LargestReply.h"
#include "StallMeter.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/TranscriptView.h"
#include "TarnwickApp/Look/WindowStyle.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace tarnwick;

// Lets the event loop run: until the condition holds, then for `settle` more milliseconds.
void runUntil(const std::function<bool()>& condition, int settle) {
    const QDeadlineTimer guard(120000);
    while (!condition() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QDeadlineTimer rest(settle);
    while (!rest.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The window on the largest conversation, connected and shown.
struct Stage {
    Stage()
        : reply(bench::largestGetReply()),
          model(std::make_shared<MemoryDefaults>(), bench::largestConversationEngine(reply),
                [] { return QStringList(); }),
          view(model, [](const QString&) {}) {
        view.resize(1080, 760);
        view.show();
        // Showing refreshes, which selects the conversation and loads it.
        runUntil([this] { return !model.turns().isEmpty(); }, 300);
    }

    QByteArray reply;
    Model model;
    AssistantView view;
};

Stage& stage() {
    static Stage instance;
    return instance;
}

// Moves the scroll bar through `values`, one every 16 ms as a wheel or a dragged scroll bar
// would, and returns the longest time the main thread's event loop could not run meanwhile.
std::pair<qint64, double> longestStallWhileScrolling(QScrollBar* bar, const QList<int>& values) {
    const bench::StallMeter meter;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    qsizetype next = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (next < values.size())
            bar->setValue(values.at(next++));
    });
    ticker.start(16);
    runUntil([&] { return next == values.size(); }, 200);
    return {meter.longestMs(), meter.longestCpuMs()};
}

void openLargestConversation(benchmark::State& state) {
    Stage& s = stage();
    qint64 worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        s.model.newConversation();
        runUntil([&] { return s.model.turns().isEmpty(); }, 100);
        const bench::StallMeter meter;
        s.model.setSelected(QStringLiteral("c1"));
        runUntil([&] { return !s.model.turns().isEmpty(); }, 300);
        worst = std::max(worst, meter.longestMs());
        worstCpu = std::max(worstCpu, meter.longestCpuMs());
    }
    state.counters["worst_main_thread_cpu_ms"] = worstCpu;
    state.counters["reply_bytes"] = double(s.reply.size());
    state.counters["turns"] = double(s.model.turns().size());
    state.counters["worst_main_thread_stall_ms"] = double(worst);
}
BENCHMARK(openLargestConversation)->Unit(benchmark::kMillisecond)->Iterations(5);

void scrollByWheelSteps(benchmark::State& state) {
    QScrollBar* bar = stage().view.transcript()->verticalScrollBar();
    qint64 worst = 0;
    double worstCpu = 0;
    qsizetype steps = 0;
    for (auto _ : state) {
        // Three lines a notch, from the end up through about two hundred turns.
        QList<int> values;
        const int start = bar->maximum();
        for (int value = start; value > std::max(0, start - 60000); value -= 3 * bar->singleStep())
            values.append(value);
        steps += values.size();
        const auto [wall, cpu] = longestStallWhileScrolling(bar, values);
        worst = std::max(worst, wall);
        worstCpu = std::max(worstCpu, cpu);
    }
    state.counters["steps"] = double(steps);
    state.counters["worst_main_thread_stall_ms"] = double(worst);
    state.counters["worst_main_thread_cpu_ms"] = worstCpu;
    state.counters["views_alive"] = double(stage().view.transcript()->turnViews().size());
}
BENCHMARK(scrollByWheelSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

void scrollByJumps(benchmark::State& state) {
    QScrollBar* bar = stage().view.transcript()->verticalScrollBar();
    QRandomGenerator random(7);
    qint64 worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        // Anywhere in the conversation, as a dragged scroll bar goes.
        QList<int> values;
        for (int jump = 0; jump < 300; ++jump)
            values.append(int(random.bounded(bar->maximum() + 1)));
        const auto [wall, cpu] = longestStallWhileScrolling(bar, values);
        worst = std::max(worst, wall);
        worstCpu = std::max(worstCpu, cpu);
    }
    state.counters["jumps"] = 300;
    state.counters["worst_main_thread_stall_ms"] = double(worst);
    state.counters["worst_main_thread_cpu_ms"] = worstCpu;
    state.counters["views_alive"] = double(stage().view.transcript()->turnViews().size());
}
BENCHMARK(scrollByJumps)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyApplicationLook(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
