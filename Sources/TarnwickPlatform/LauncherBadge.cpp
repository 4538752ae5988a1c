#include "TarnwickPlatform/LauncherBadge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace tarnwick {

DBusLauncherBadge::DBusLauncherBadge(QString desktopId)
    : appUri_(QStringLiteral("application://") + desktopId + QStringLiteral(".desktop")) {}

void DBusLauncherBadge::set(const std::optional<QString>& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(path, interface, QStringLiteral("Update"));
    const QVariantMap properties{
        {QStringLiteral("count"), QVariant::fromValue(qint64(text ? 1 : 0))},
        {QStringLiteral("count-visible"), text.has_value()},
    };
    update << appUri_ << properties;
    bus.send(update);
}

} // namespace tarnwick
