#include "LargestReply.h"

#include "TarnwickApp/Model/ReplyObject.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tarnwick::bench {
namespace {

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

} // namespace

QByteArray largestGetReply() {
    const QByteArray one = QJsonDocument(turn(99999)).toJson(QJsonDocument::Compact);
    const int count = int(bridgeLimit / (one.size() + 1)) - 1;
    QJsonArray turns;
    for (int i = 0; i < count; ++i)
        turns.append(turn(i));
    return QJsonDocument(QJsonObject{{QStringLiteral("turns"), turns}})
        .toJson(QJsonDocument::Compact);
}

Transport largestConversationEngine(QByteArray reply) {
    return [reply](QString action, TextMap) -> QCoro::Task<QJsonObject> {
        if (action == QStringLiteral("get"))
            co_return co_await replyObject(reply);
        co_return QJsonObject{
            {QStringLiteral("agent_enabled"), true},
            {QStringLiteral("provider_configured"), true},
            {QStringLiteral("conversations"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")}}}}};
    };
}

} // namespace tarnwick::bench
