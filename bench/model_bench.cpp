// Main-thread cost of loading a conversation whose `get` reply is as large as the bridge
// allows: the longest time the main thread's event loop could not run while the reply was
// parsed and applied. Run by hand: build/bin/model-bench.
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Model/ReplyObject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace tarnwick;

constexpr qsizetype bridgeLimit = 8 * 1024 * 1024;

QJsonObject turn(int index) {
    QJsonArray evidence;
    for (int i = 0; i < 20; ++i)
        evidence.append(
            QJsonObject{{QStringLiteral("fact"),
                         QStringLiteral("fact %1 of turn %2 ").repeated(4).arg(i).arg(index)},
                        {QStringLiteral("source"), QStringLiteral("snapshot:project/%1").arg(i)}});
    const QJsonObject answer{
        {QStringLiteral("answer"), QStringLiteral("An answer line. ").repeated(60)},
        {QStringLiteral("evidence"), evidence},
        {QStringLiteral("next_steps"), QJsonArray{QStringLiteral("Look again")}},
        {QStringLiteral("model"), QStringLiteral("bench-model")},
        {QStringLiteral("cost"), 0.01},
        {QStringLiteral("degraded"), QJsonArray()}};
    return {{QStringLiteral("request_id"), QStringLiteral("r%1").arg(index)},
            {QStringLiteral("question"), QStringLiteral("Question %1?").arg(index)},
            {QStringLiteral("status"), QStringLiteral("completed")},
            {QStringLiteral("answer"), answer}};
}

// The largest `get` reply below the bridge's limit.
QByteArray largestGetReply() {
    const QByteArray one = QJsonDocument(turn(99999)).toJson(QJsonDocument::Compact);
    const int count = int(bridgeLimit / (one.size() + 1)) - 1;
    QJsonArray turns;
    for (int i = 0; i < count; ++i)
        turns.append(turn(i));
    return QJsonDocument(QJsonObject{{QStringLiteral("turns"), turns}})
        .toJson(QJsonDocument::Compact);
}

// Records the longest gap between ticks of a 1 ms main-thread timer.
class StallMeter {
public:
    StallMeter() {
        QObject::connect(&timer_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, clock_.restart()); });
        timer_.setTimerType(Qt::PreciseTimer);
        clock_.start();
        timer_.start(1);
    }
    qint64 longestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

void loadLargestReply(benchmark::State& state) {
    const QByteArray bytes = largestGetReply();
    const Transport transport = [bytes](QString action, TextMap) -> QCoro::Task<QJsonObject> {
        if (action == QStringLiteral("get"))
            co_return co_await replyObject(bytes);
        co_return QJsonObject{
            {QStringLiteral("agent_enabled"), true},
            {QStringLiteral("provider_configured"), true},
            {QStringLiteral("conversations"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")}}}}};
    };
    Model model(std::make_shared<MemoryDefaults>(), transport, [] { return QStringList(); });
    QCoro::waitFor(model.refresh());
    model.setSelected(QStringLiteral("c1"));
    qint64 worst = 0;
    for (auto _ : state) {
        const StallMeter meter;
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
