#include "TarnwickCore/Upkeep/AppLifecycle.h"

#include <utility>

namespace tarnwick {

namespace {

const std::pair<LoginItemStatus, const char*> statusWords[] = {
    {LoginItemStatus::enabled, "enabled"},
    {LoginItemStatus::notRegistered, "notRegistered"},
    {LoginItemStatus::requiresApproval, "requiresApproval"},
    {LoginItemStatus::notFound, "notFound"}};

// Registered or waiting for the person's approval.
bool isPresent(LoginItemStatus status) {
    return status == LoginItemStatus::enabled || status == LoginItemStatus::requiresApproval;
}

} // namespace

QString rawValue(LoginItemStatus status) {
    for (const auto& [value, word] : statusWords)
        if (value == status)
            return QString::fromLatin1(word);
    return {};
}

std::optional<LoginItemStatus> loginItemStatus(const QString& raw) {
    for (const auto& [value, word] : statusWords)
        if (raw == QLatin1String(word))
            return value;
    return std::nullopt;
}

QString rawValue(LoginItemPolicy::Action action) {
    switch (action) {
    case LoginItemPolicy::Action::register_:
        return QStringLiteral("register");
    case LoginItemPolicy::Action::unregister:
        return QStringLiteral("unregister");
    case LoginItemPolicy::Action::keep:
        return QStringLiteral("keep");
    }
    return {};
}

const QString LoginItemPolicy::key = QStringLiteral("openAtLogin");

LoginItemPolicy::Decision LoginItemPolicy::decide(std::optional<bool> stored,
                                                  LoginItemStatus status) {
    if (!stored.value_or(true))
        return {isPresent(status) ? Action::unregister : Action::keep, false};
    return {isPresent(status) ? Action::keep : Action::register_, true};
}

const QString AppPermissions::loginItemCode = QStringLiteral("login-item-not-allowed");
const QString AppPermissions::loginItemTitle =
    QStringLiteral("Project Tarnwick cannot open at login");
const QString AppPermissions::loginItemDetail = QString::fromUtf8(
    "Allow it in your desktop\u2019s startup applications settings, or turn off \u201cOpen at "
    "login\u201d in Project Tarnwick Settings.");

QList<MissingPermission> AppPermissions::missing(bool wanted, LoginItemStatus status,
                                                 bool registerFailed) {
    if (!wanted || (status != LoginItemStatus::requiresApproval && !registerFailed))
        return {};
    return {{loginItemCode, loginItemTitle, loginItemDetail}};
}

} // namespace tarnwick
