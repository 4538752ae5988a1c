#include "TarnwickApp/Upkeep/LoginItem.h"

#include <QDateTime>

namespace tarnwick {

namespace {

const QString loginItemEvent = QStringLiteral("login_item");

std::optional<bool> storedChoice(const Defaults& defaults) {
    const std::optional<QJsonValue> value = defaults.value(LoginItemPolicy::key);
    return value && value->isBool() ? std::optional(value->toBool()) : std::nullopt;
}

} // namespace

LoginItem::LoginItem(std::shared_ptr<Defaults> defaults, AppLog log,
                     std::shared_ptr<LoginItemService> service, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), log_(std::move(log)),
      service_(std::move(service)) {}

QList<MissingPermission> LoginItem::apply() {
    const bool wanted = storedChoice(*defaults_).value_or(true);
    const LoginItemStatus before = status();
    // An absent choice becomes an explicit one.
    defaults_->setValue(LoginItemPolicy::key, wanted);
    const bool registerFailed = act(LoginItemPolicy::decide(wanted, before).action);
    const LoginItemStatus after = status();
    if (wanted && after == LoginItemStatus::requiresApproval)
        record(loginItemEvent, QStringLiteral("requires_approval"));
    const QList<MissingPermission> missing = AppPermissions::missing(wanted, after, registerFailed);
    for (const MissingPermission& permission : missing)
        record(QStringLiteral("app_permission"), QStringLiteral("missing"),
               {{QStringLiteral("permission"), permission.code}});
    if (missing != missing_) {
        missing_ = missing;
        emit missingChanged();
    }
    return missing;
}

bool LoginItem::act(LoginItemPolicy::Action action) {
    using Action = LoginItemPolicy::Action;
    if (action == Action::keep)
        return false;
    const bool registering = action == Action::register_;
    try {
        if (registering)
            service_->registerItem();
        else
            service_->unregisterItem();
    } catch (const LoginItemError&) {
        record(loginItemEvent, QStringLiteral("failed"),
               {{QStringLiteral("action"), rawValue(action)}});
        return registering;
    }
    record(loginItemEvent,
           registering ? QStringLiteral("registered") : QStringLiteral("unregistered"));
    return false;
}

LoginItemStatus LoginItem::status() const {
    switch (service_->status()) {
    case LoginItemService::Status::enabled:
        return LoginItemStatus::enabled;
    case LoginItemService::Status::requiresApproval:
        return LoginItemStatus::requiresApproval;
    case LoginItemService::Status::notFound:
        return LoginItemStatus::notFound;
    case LoginItemService::Status::notRegistered:
        break;
    }
    return LoginItemStatus::notRegistered;
}

bool LoginItem::enabled() const {
    return storedChoice(*defaults_).value_or(true);
}

void LoginItem::setEnabled(bool on) {
    const bool stored = defaults_->setValue(LoginItemPolicy::key, on);
    if (unsaved_ == stored) {
        unsaved_ = !stored;
        emit unsavedChanged();
    }
    // Also when nothing was stored: the switch goes back to the choice that holds.
    emit enabledChanged();
    if (stored)
        apply();
}

void LoginItem::openSettings() {
    service_->openSettings();
}

void LoginItem::record(const QString& event, const QString& code, const AppLog::Fields& fields) {
    // Upkeep reports nothing to the person; a log line that cannot be written is let go.
    log_.record(event, code, fields, QDateTime::currentDateTimeUtc());
}

} // namespace tarnwick
