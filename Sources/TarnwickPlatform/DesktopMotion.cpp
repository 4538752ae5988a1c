/*
 * Follows the desktop's animation setting over D-Bus and reduces it to one flag. Construction
 * subscribes to the portal's change signal and sends one asynchronous query for each of the two
 * settings. Replies and signals both end in adopt, which interprets the value and emits
 * reducedChanged when the flag really changes. Delivery needs a running event loop; until then the
 * flag stays false.
 */
#include "TarnwickPlatform/DesktopMotion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <functional>
#include <optional>

namespace tarnwick {

namespace {

const QString settingsPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

// Older portals wrap the value of `Read` in a second variant.
QVariant unwrapped(QVariant value) {
    // The loop removes as many wrappers as there are, so wrapped and plain answers take the same
    // path afterwards.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// What one of the two settings says; a value of another kind than expected says nothing.
std::optional<bool> reducedBy(const QString& group, const QString& key, const QVariant& setting) {
    // The GNOME setting says whether animations are on, so it is negated: enable-animations false
    // means reduced.
    if (group == gnomeGroup && key == gnomeKey && setting.typeId() == QMetaType::Bool)
        return !setting.toBool();
    // A bool is refused for the KDE key because QVariant would convert false to 0.0, which would
    // read as animations turned off.
    if (group != kdeGroup || key != kdeKey || setting.typeId() == QMetaType::Bool)
        return std::nullopt;
    // KDE hands the entry of its configuration file over as text.
    bool number = false;
    // The text "0" gives 0.0 and means reduced, "0.5" means not reduced, and text that is no
    // number says nothing.
    const double factor = setting.toDouble(&number);
    return number ? std::optional(factor == 0.0) : std::nullopt;
}

// The bus delivers signals to slots named by their signature only.
class ChangeListener final : public QObject {
    Q_OBJECT
public:
    ChangeListener(std::function<void(const QString&, const QString&, const QVariant&)> changed,
                   QObject* parent)
        : QObject(parent), changed_(std::move(changed)) {}

public slots:
    // The name and argument types must match the SLOT text in the DesktopMotion constructor, which
    // is resolved at run time and not by the compiler.
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
        changed_(group, key, value.variant());
    }

private:
    std::function<void(const QString&, const QString&, const QVariant&)> changed_;
};

} // namespace

DesktopMotion::DesktopMotion(const QString& service, QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot's argument type must be known before the bus can match it.
    qRegisterMetaType<QDBusVariant>();
    // The listener is a child of this object, so the captured pointer does not outlive its target.
    auto* listener = new ChangeListener([this](const QString& group, const QString& key,
                                               const QVariant& value) { adopt(group, key, value); },
                                        this);
    // The subscription comes before the queries, so a change made while they are under way is
    // still heard.
    bus.connect(service, settingsPath, settingsInterface, QStringLiteral("SettingChanged"),
                listener, SLOT(settingChanged(QString, QString, QDBusVariant)));
    read(service, gnomeGroup, gnomeKey);
    read(service, kdeGroup, kdeKey);
}

DesktopMotion& DesktopMotion::shared() {
    // The object is never deleted, so the reference stays valid until the process ends.
    static DesktopMotion* motion = new DesktopMotion;
    return *motion;
}

void DesktopMotion::read(const QString& service, const QString& group, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, settingsPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << group << key;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // An error reply, for instance from a desktop that lacks the setting, leaves the flag alone.
    // With this object as the context, the callback is dropped if the object goes first.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group, key](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                if (reply.isValid())
                    adopt(group, key, reply.value().variant());
                // The watcher is still emitting its signal here, so its deletion waits for the
                // event loop.
                finished->deleteLater();
            });
}

void DesktopMotion::adopt(const QString& group, const QString& key, const QVariant& value) {
    // The portal signals changes of other settings too; reducedBy gives nothing for those, and
    // they end here.
    const std::optional<bool> reduced = reducedBy(group, key, unwrapped(value));
    if (!reduced || *reduced == reduced_)
        return;
    reduced_ = *reduced;
    emit reducedChanged(reduced_);
}

} // namespace tarnwick

#include "DesktopMotion.moc"
