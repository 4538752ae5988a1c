#include "TarnwickApp/Model/Transcript.h"
#include "TarnwickApp/Model/OffThread.h"

#include <QJsonArray>
#include <QUuid>

namespace tarnwick {
namespace {

QString text(const QJsonObject& object, const QString& key, const QString& fallback = {}) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

// A list counts only when every element has the expected kind.
QList<QJsonObject> objects(const QJsonObject& object, const QString& key) {
    QList<QJsonObject> result;
    for (const QJsonValue& element : object.value(key).toArray()) {
        if (!element.isObject())
            return {};
        result.append(element.toObject());
    }
    return result;
}

QStringList texts(const QJsonObject& object, const QString& key) {
    QStringList result;
    for (const QJsonValue& element : object.value(key).toArray()) {
        if (!element.isString())
            return {};
        result.append(element.toString());
    }
    return result;
}

} // namespace

Turn Transcript::turn(const QJsonObject& entry) {
    const QJsonObject answer = entry.value(QStringLiteral("answer")).toObject();
    const QJsonValue error = entry.value(QStringLiteral("error"));
    const QJsonValue cost = answer.value(QStringLiteral("cost"));
    return Turn{
        .id = text(entry, QStringLiteral("request_id"),
                   QUuid::createUuid().toString(QUuid::WithoutBraces)),
        .question = text(entry, QStringLiteral("question")),
        .answer = text(answer, QStringLiteral("answer")),
        .status = text(entry, QStringLiteral("status"), QStringLiteral("failed")),
        .evidence = objects(answer, QStringLiteral("evidence")),
        .steps = texts(answer, QStringLiteral("next_steps")),
        .error = error.isString() ? std::optional(error.toString()) : std::nullopt,
        .model = text(answer, QStringLiteral("model")),
        .cost = cost.isDouble() ? cost.toDouble() : 0,
        .degraded = objects(answer, QStringLiteral("degraded")),
    };
}

Transcript Transcript::parse(const QJsonObject& reply) {
    Transcript transcript;
    bool foundWorking = false;
    for (const QJsonValue& element : reply.value(QStringLiteral("turns")).toArray()) {
        // A list with anything but objects is no transcript at all.
        if (!element.isObject())
            return {};
        const QJsonObject entry = element.toObject();
        transcript.turns.append(turn(entry));
        if (!foundWorking && text(entry, QStringLiteral("status")) == QStringLiteral("working")) {
            foundWorking = true;
            const QJsonValue job = entry.value(QStringLiteral("job_id"));
            if (job.isString())
                transcript.workingJob = job.toString();
        }
    }
    return transcript;
}

QCoro::Task<Transcript> Transcript::parsedOffThread(QJsonObject reply) {
    // Moved, so that the last reference to the reply is dropped on the worker thread.
    OffThread<Transcript> parsing([reply = std::move(reply)] { return parse(reply); });
    co_return co_await parsing;
}

} // namespace tarnwick
