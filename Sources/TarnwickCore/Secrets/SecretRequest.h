#pragma once

#include "TarnwickCore/Bridge/Bridge.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tarnwick {

// One pending request of the engine's agent for a key, as the secret action lists it.
struct SecretRequest {
    QString requestId;
    QString agent;
    QString project;
    QString env;
    QString name;
    std::optional<QString> provider;
    QString reason;
    bool replaces = false;
    std::optional<QString> lastChange;
    QString deadline;

    const QString& id() const { return requestId; }

    // The reasons an "unavailable" answer may carry.
    static const QSet<QString>& unavailableReasons();

    // Reads one request object; nothing when a required key is missing or mistyped.
    static std::optional<SecretRequest> from(const QJsonObject& object);
    // The requests of a "list" reply in reply order; nothing when the reply is unreadable.
    static std::optional<QList<SecretRequest>> list(const QJsonObject& answer);
    // The request map of one op; nothing when the arguments do not fit the op.
    static std::optional<TextMap> input(const QString& op,
                                        const std::optional<QString>& requestId = std::nullopt,
                                        const std::optional<QString>& value = std::nullopt,
                                        const std::optional<QString>& reason = std::nullopt);

    bool operator==(const SecretRequest&) const = default;
};

} // namespace tarnwick
