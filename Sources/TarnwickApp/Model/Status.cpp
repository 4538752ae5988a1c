#include "TarnwickApp/Model/Model.h"

#include <QJsonArray>

namespace tarnwick {
namespace {

QString text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

bool flag(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

// The entries of a list of objects that carry a text id; a list with anything but objects
// counts as absent.
QList<Conversation> entries(const QJsonObject& status, const QString& key,
                            const QString& titleKey) {
    const QJsonArray list = status.value(key).toArray();
    QList<Conversation> result;
    for (const QJsonValue& element : list) {
        if (!element.isObject())
            return {};
        const QJsonObject entry = element.toObject();
        const QJsonValue id = entry.value(QStringLiteral("id"));
        if (!id.isString())
            continue;
        const QJsonValue title = entry.value(titleKey);
        result.append({id.toString(), title.isString() ? title.toString() : id.toString()});
    }
    return result;
}

std::optional<QString> modelStateOf(const QJsonObject& status) {
    const QJsonValue configured = status.value(QStringLiteral("model_configured"));
    if (!configured.isBool() || configured.toBool())
        return std::nullopt;
    const QJsonValue state = status.value(QStringLiteral("model_status"));
    return state.isString() ? state.toString() : QStringLiteral("no-model");
}

} // namespace

void Model::apply(const QJsonObject& status) {
    assign(connected_, true, &Model::connectedChanged);
    assign(version_, text(status, QStringLiteral("engine_version")), &Model::versionChanged);
    assign(providerStatus_, text(status, QStringLiteral("provider_status")),
           &Model::providerStatusChanged);
    assign(conversations_,
           entries(status, QStringLiteral("conversations"), QStringLiteral("title")),
           &Model::conversationsChanged);
    assign(projects_, entries(status, QStringLiteral("projects"), QStringLiteral("name")),
           &Model::projectsChanged);
    const bool scopeListed = std::any_of(projects_.cbegin(), projects_.cend(),
                                         [this](const Conversation& p) { return p.id == scope_; });
    if (!scope_.isEmpty() && !scopeListed)
        setScope({});
    assign(agentEnabled_, flag(status, QStringLiteral("agent_enabled")),
           &Model::agentEnabledChanged);
    assign(providerConfigured_, flag(status, QStringLiteral("provider_configured")),
           &Model::providerConfiguredChanged);
    assign(modelState_, modelStateOf(status), &Model::modelStateChanged);
    assign(ready_, agentEnabled_ && providerConfigured_ && !modelState_, &Model::readyChanged);
    applyReadiness();
}

void Model::applyReadiness() {
    std::optional<Failure> failure;
    if (ready_)
        failure = std::nullopt;
    else if (!agentEnabled_)
        failure = Failure{QStringLiteral("agent-disabled"), std::nullopt};
    else if (!providerConfigured_)
        failure =
            Failure{QStringLiteral("provider-unconfigured"),
                    providerStatus_.isEmpty() ? std::nullopt : std::optional(providerStatus_)};
    else if (modelState_ == QStringLiteral("no-budget"))
        failure = Failure{QStringLiteral("budget-unset"), std::nullopt};
    else
        failure = Failure{QStringLiteral("model-unconfigured"), std::nullopt};
    assign(failure_, std::move(failure), &Model::failureChanged);
}

} // namespace tarnwick
