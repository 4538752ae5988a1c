#include "AccessibilityService.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QHash>

namespace tarnwick::relay {
namespace {

using Table = QHash<QString, QHash<QString, QString>>;

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The methods of each interface of the object, with the signature of what they take.
const Table methods{
    {QStringLiteral("org.a11y.Bus"), {{QStringLiteral("GetAddress"), QString()}}},
    {QStringLiteral("org.a11y.Status"), {}},
    {propertiesInterface,
     {{QStringLiteral("Get"), QStringLiteral("ss")},
      {QStringLiteral("GetAll"), QStringLiteral("s")},
      {QStringLiteral("Set"), QStringLiteral("ssv")}}},
    {QStringLiteral("org.freedesktop.DBus.Introspectable"),
     {{QStringLiteral("Introspect"), QString()}}},
};

// The properties of the service's own interfaces, with their types; each may be read and
// written.
const Table properties{
    {QStringLiteral("org.a11y.Bus"), {}},
    {QStringLiteral("org.a11y.Status"),
     {{QStringLiteral("IsEnabled"), QStringLiteral("b")},
      {QStringLiteral("ScreenReaderEnabled"), QStringLiteral("b")}}},
};

const QString unknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

QString quoted(const QString& text) {
    return u'“' + text + u'”';
}

Refusal noSuchInterfaceHere(const QString& interface) {
    return {unknownMethod, QStringLiteral("No such interface %1 on object at path %2")
                               .arg(quoted(interface), objectPath)};
}

// The D-Bus type of a value that arrived in a variant.
QString typeOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature();
    return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
}

// A property call whose signature is right: the interface, the property and the value's type.
std::optional<Refusal> propertyRefusal(const QDBusMessage& call) {
    const QVariantList arguments = call.arguments();
    const QString interface = arguments.value(0).toString();
    const auto own = properties.constFind(interface);
    if (own == properties.constEnd())
        return Refusal{invalidArgs, QStringLiteral("No such interface %1").arg(quoted(interface))};
    if (call.member() == QStringLiteral("GetAll"))
        return std::nullopt;
    const QString name = arguments.value(1).toString();
    const auto property = own->constFind(name);
    if (property == own->constEnd())
        return Refusal{invalidArgs, QStringLiteral("No such property %1").arg(quoted(name))};
    if (call.member() != QStringLiteral("Set"))
        return std::nullopt;
    const QString given = typeOf(arguments.value(2).value<QDBusVariant>().variant());
    if (given == *property)
        return std::nullopt;
    return Refusal{invalidArgs, QStringLiteral("Error setting property %1: Expected type %2 but "
                                               "got %3")
                                    .arg(quoted(name), quoted(*property), quoted(given))};
}

// A call to one of the service's own interfaces, whose `methods` are known.
std::optional<Refusal> ownRefusal(const QDBusMessage& call,
                                  const QHash<QString, QString>& methods) {
    if (methods.isEmpty())
        return Refusal{unknownMethod,
                       QStringLiteral("Object does not exist at path %1").arg(quoted(objectPath))};
    const auto method = methods.constFind(call.member());
    if (method == methods.constEnd())
        return Refusal{unknownMethod,
                       QStringLiteral("No such method %1").arg(quoted(call.member()))};
    if (*method != call.signature())
        return Refusal{
            invalidArgs,
            QStringLiteral("Type of message, %1, does not match expected type %2")
                .arg(quoted(u'(' + call.signature() + u')'), quoted(u'(' + *method + u')'))};
    return std::nullopt;
}

} // namespace

std::optional<Refusal> refusal(const QDBusMessage& call) {
    const QString interface = call.interface();
    const auto found = methods.constFind(interface);
    if (found == methods.constEnd())
        return noSuchInterfaceHere(interface);
    if (properties.contains(interface))
        return ownRefusal(call, *found);
    // A standard interface: a method it lacks, or one given other arguments, is answered as if
    // the object had no such interface.
    const auto method = found->constFind(call.member());
    if (method == found->constEnd() || *method != call.signature())
        return noSuchInterfaceHere(interface);
    if (interface == propertiesInterface)
        return propertyRefusal(call);
    return std::nullopt;
}

} // namespace tarnwick::relay
