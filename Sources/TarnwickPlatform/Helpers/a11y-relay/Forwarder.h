#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>

namespace tarnwick::relay {

// Stands in for the desktop's accessibility bus service on another bus: each call that the
// service would take is handed to it as it came, and its answer, a reply or an error, goes
// back as it came; any other call is refused as the service refuses it. Calls are handed on
// as they arrive, so a slow answer holds up no other.
class Forwarder : public QDBusVirtualObject {
    Q_OBJECT
public:
    Forwarder(const QDBusConnection& desktop, QObject* parent);

    bool handleMessage(const QDBusMessage& call, const QDBusConnection& caller) override;
    // Nothing of its own: an introspection is handed on to the desktop's service with the rest.
    QString introspect(const QString& path) const override;

private:
    QDBusConnection desktop_;
};

} // namespace tarnwick::relay
