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

QJsonObject evidenceItem(int index) {
    return {
        {QStringLiteral("id"), QStringLiteral("F%1").arg(index)},
        {QStringLiteral("title"), QStringLiteral("Disk of machine %1").arg(index)},
        {QStringLiteral("source"), QStringLiteral("snapshot:machine/%1").arg(index)},
        {QStringLiteral("measured_at"), QStringLiteral("2026-12-01T10:00:00Z")},
        {QStringLiteral("facts"), QJsonObject{{QStringLiteral("free_gb"), 120 + index},
                                              {QStringLiteral("total_gb"), 512},
                                              {QStringLiteral("status"), QStringLiteral("ok")}}}};
}

} // namespace

QString longAnswer(qsizetype bytes) {
    const QString line = QStringLiteral(
        "- The project **harbor-api** has `12` commits this week and *three* open reviews.\n");
    return line.repeated(bytes / line.size() + 1).left(bytes);
}

QJsonObject answeredTurn(const QString& question, const QString& answer, int items) {
    QJsonArray evidence;
    for (int i = 0; i < items; ++i)
        evidence.append(evidenceItem(i));
    return {{QStringLiteral("request_id"), question},
            {QStringLiteral("question"), question},
            {QStringLiteral("status"), QStringLiteral("completed")},
            {QStringLiteral("answer"),
             QJsonObject{{QStringLiteral("answer"), answer},
                         {QStringLiteral("evidence"), evidence},
                         {QStringLiteral("next_steps"), QJsonArray{QStringLiteral("Look again")}},
                         {QStringLiteral("model"), QStringLiteral("bench-model")},
                         {QStringLiteral("cost"), 0.01},
                         {QStringLiteral("degraded"), QJsonArray()}}}};
}

QByteArray getReply(const QJsonArray& turns) {
    return QJsonDocument(QJsonObject{{QStringLiteral("turns"), turns}})
        .toJson(QJsonDocument::Compact);
}

QByteArray largestGetReply() {
    const QJsonObject last =
        answeredTurn(QStringLiteral("What is on every disk?"), longAnswer(256 * 1024), 1000);
    const QByteArray lastBytes = QJsonDocument(last).toJson(QJsonDocument::Compact);
    const QByteArray one = QJsonDocument(turn(99999)).toJson(QJsonDocument::Compact);
    const int count = int((bridgeLimit - lastBytes.size()) / (one.size() + 1)) - 1;
    QJsonArray turns;
    for (int i = 0; i < count; ++i)
        turns.append(turn(i));
    turns.append(last);
    return getReply(turns);
}

Transport conversationsEngine(QHash<QString, QByteArray> replies) {
    return [replies](QString action, TextMap request) -> QCoro::Task<QJsonObject> {
        if (action == QStringLiteral("get"))
            co_return co_await replyObject(replies.value(request.value(QStringLiteral("id"))));
        QJsonArray conversations{QJsonObject{{QStringLiteral("id"), QStringLiteral("c1")}}};
        for (auto reply = replies.cbegin(); reply != replies.cend(); ++reply) {
            if (reply.key() != QStringLiteral("c1"))
                conversations.append(QJsonObject{{QStringLiteral("id"), reply.key()}});
        }
        co_return QJsonObject{{QStringLiteral("agent_enabled"), true},
                              {QStringLiteral("provider_configured"), true},
                              {QStringLiteral("conversations"), conversations}};
    };
}

} // namespace tarnwick::bench
