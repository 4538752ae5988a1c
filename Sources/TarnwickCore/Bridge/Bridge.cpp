#include "TarnwickCore/Bridge/Bridge.h"

namespace tarnwick {

const QString Backend::protocolName = QStringLiteral("tarnwick-assistant/1");
const QStringList Backend::actions = {
    QStringLiteral("status"),   QStringLiteral("ask"),       QStringLiteral("get"),
    QStringLiteral("list"),     QStringLiteral("job"),       QStringLiteral("cancel"),
    QStringLiteral("delete"),   QStringLiteral("dashboard"), QStringLiteral("serve"),
    QStringLiteral("build"),    QStringLiteral("ceremony"),  QStringLiteral("secret"),
    QStringLiteral("analytics")};

BridgeError::BridgeError(Kind kind, QString payload)
    : kind_(kind), payload_(std::move(payload)), what_(code().toUtf8()) {}

QString BridgeError::code() const {
    switch (kind_) {
    case Kind::incompatible:
        return QStringLiteral("backend-incompatible");
    case Kind::failed:
        return QStringLiteral("backend-failed");
    case Kind::backend:
        return payload_;
    case Kind::missing:
        return QStringLiteral("backend-missing");
    case Kind::configuration:
        return QStringLiteral("backend-configuration");
    case Kind::pathNotText:
        return QStringLiteral("backend-path-not-text");
    case Kind::timeout:
        return QStringLiteral("backend-timeout");
    case Kind::oversized:
        return QStringLiteral("backend-response-too-large");
    case Kind::invalidResponse:
        return QStringLiteral("backend-invalid-response");
    case Kind::cancelled:
        return QStringLiteral("backend-cancelled");
    }
    return {};
}

std::optional<QString> BridgeError::detail() const {
    const bool carriesDetail = kind_ == Kind::incompatible || kind_ == Kind::failed ||
                               kind_ == Kind::missing || kind_ == Kind::pathNotText;
    if (!carriesDetail || payload_.isEmpty())
        return std::nullopt;
    return payload_;
}

const char* BridgeError::what() const noexcept {
    return what_.constData();
}

} // namespace tarnwick
