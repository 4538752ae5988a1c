#pragma once

#include <QDBusMessage>
#include <QString>

#include <optional>

namespace tarnwick::relay {

// The accessibility bus service of a desktop session: its name and its one object.
inline const QString serviceName = QStringLiteral("org.a11y.Bus");
inline const QString objectPath = QStringLiteral("/org/a11y/bus");

// Why the desktop's service would refuse a call: the D-Bus error it answers.
struct Refusal {
    QString name;
    QString message;
};

// What the desktop's service answers instead of handling `call`, a method call to its object;
// nothing when it would handle it. Its methods, properties and their types are the service's
// own, and so are the errors, word for word.
std::optional<Refusal> refusal(const QDBusMessage& call);

} // namespace tarnwick::relay
