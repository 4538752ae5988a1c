#include "TarnwickCore/Secrets/SecretRequest.h"

#include "TarnwickCore/Secrets/SecretText.h"

#include <QJsonArray>

namespace tarnwick {

namespace {

const QString requestIdPrefix = QStringLiteral("sreq_");

// The string at `key`; nothing when it is absent or not a string.
std::optional<QString> stringAt(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

TextMap withOp(const QString& op, const QString& requestId) {
    return {{QStringLiteral("op"), op}, {QStringLiteral("requestId"), requestId}};
}

} // namespace

const QSet<QString>& SecretRequest::unavailableReasons() {
    static const QSet<QString> reasons{QStringLiteral("phrase-store-unavailable")};
    return reasons;
}

std::optional<SecretRequest> SecretRequest::from(const QJsonObject& object) {
    SecretRequest request;
    const auto requestId = stringAt(object, QStringLiteral("requestId"));
    if (!requestId || !requestId->startsWith(requestIdPrefix))
        return std::nullopt;
    request.requestId = *requestId;
    const auto agent = stringAt(object, QStringLiteral("agent"));
    const auto project = stringAt(object, QStringLiteral("project"));
    if (!agent || !project)
        return std::nullopt;
    request.agent = *agent;
    request.project = *project;
    const QJsonValue slot = object.value(QStringLiteral("slot"));
    if (!slot.isObject())
        return std::nullopt;
    const auto env = stringAt(slot.toObject(), QStringLiteral("env"));
    const auto name = stringAt(slot.toObject(), QStringLiteral("name"));
    if (!env || !name)
        return std::nullopt;
    request.env = *env;
    request.name = *name;
    const auto reason = stringAt(object, QStringLiteral("reason"));
    const auto deadline = stringAt(object, QStringLiteral("deadline"));
    if (!reason || !deadline)
        return std::nullopt;
    request.reason = *reason;
    request.deadline = *deadline;
    request.provider = stringAt(object, QStringLiteral("provider"));
    request.replaces = object.value(QStringLiteral("replaces")).toBool(false);
    request.lastChange = stringAt(object, QStringLiteral("lastChange"));
    return request;
}

std::optional<QList<SecretRequest>> SecretRequest::list(const QJsonObject& answer) {
    const QJsonValue requests = answer.value(QStringLiteral("requests"));
    if (!requests.isArray())
        return std::nullopt;
    const QJsonArray array = requests.toArray();
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    QList<SecretRequest> result;
    for (const QJsonValue& element : array) {
        if (auto request = from(element.toObject()))
            result.append(std::move(*request));
    }
    return result;
}

std::optional<TextMap> SecretRequest::input(const QString& op,
                                            const std::optional<QString>& requestId,
                                            const std::optional<QString>& value,
                                            const std::optional<QString>& reason) {
    if (op == QLatin1String("list") && !requestId && !value && !reason)
        return TextMap{{QStringLiteral("op"), op}};
    if (op == QLatin1String("decline") && requestId && !value && !reason)
        return withOp(op, *requestId);
    if (op == QLatin1String("store") && requestId && value && !reason &&
        !SecretValue::problem(*value)) {
        TextMap map = withOp(op, *requestId);
        map.insert(QStringLiteral("value"), *value);
        return map;
    }
    if (op == QLatin1String("unavailable") && requestId && !value && reason &&
        unavailableReasons().contains(*reason)) {
        TextMap map = withOp(op, *requestId);
        map.insert(QStringLiteral("reason"), *reason);
        return map;
    }
    return std::nullopt;
}

} // namespace tarnwick
