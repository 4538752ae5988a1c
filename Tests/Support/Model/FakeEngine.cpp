#include "FakeEngine.h"

#include "VirtualClock.h"

#include <QJsonArray>

#include <qcoro/qcorosignal.h>

namespace tarnwick {

Transport FakeEngine::transport() {
    return [this](QString action, TextMap request) { return respond(action, request); };
}

QList<FakeEngine::Call> FakeEngine::calls(const QString& action) const {
    QList<Call> result;
    for (const Call& call : calls_) {
        if (call.action == action)
            result.append(call);
    }
    return result;
}

QCoro::Task<QJsonObject> FakeEngine::respond(QString action, TextMap request) {
    calls_.append({action, request, clock_ ? clock_->now() : std::chrono::milliseconds(0)});
    if (held_.remove(action))
        co_await qCoro(this, &FakeEngine::released);
    QList<Outcome>& queued = queued_[action];
    const Outcome outcome =
        queued.isEmpty() ? standing_.value(action, QJsonObject()) : queued.takeFirst();
    if (const auto* error = std::get_if<BridgeError>(&outcome))
        throw *error;
    co_return std::get<QJsonObject>(outcome);
}

QJsonObject readyStatus(const QJsonArray& conversations, const QJsonArray& projects) {
    return {{QStringLiteral("engine_version"), QStringLiteral("2.4.1")},
            {QStringLiteral("agent_enabled"), true},
            {QStringLiteral("provider_configured"), true},
            {QStringLiteral("model_configured"), true},
            {QStringLiteral("conversations"), conversations},
            {QStringLiteral("projects"), projects}};
}

QJsonObject accepted(const QString& conversation, const QString& job) {
    return {{QStringLiteral("conversation_id"), conversation},
            {QStringLiteral("job"), QJsonObject{{QStringLiteral("id"), job}}}};
}

QJsonObject jobStatus(const QString& status) {
    return {{QStringLiteral("job"), QJsonObject{{QStringLiteral("status"), status}}}};
}

QJsonObject transcript(const QJsonArray& turns) {
    return {{QStringLiteral("turns"), turns}};
}

} // namespace tarnwick
