#include "TarnwickPlatform/DesktopMotion.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QHash>

#include <gtest/gtest.h>

#include <functional>

using tarnwick::DesktopMotion;

namespace {

const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString settingsPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A settings portal on its own connection to the session bus, answering `Read` from a table
// as the desktop's portals do: an unknown setting is an error, and older portals wrap the
// value in a second variant.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(QHash<QString, QVariant> settings, bool wrapTwice = false)
        : settings_(std::move(settings)), wrapTwice_(wrapTwice),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name())) {
        bus_.registerObject(settingsPath, this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    }
    ~FakePortal() override {
        bus_.unregisterObject(settingsPath);
        QDBusConnection::disconnectFromBus(name());
    }
    QString service() const { return bus_.baseService(); }

    void change(const QString& group, const QString& key, const QVariant& value) {
        QDBusMessage signal =
            QDBusMessage::createSignal(settingsPath, settingsInterface, "SettingChanged");
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        const auto found = settings_.constFind(group + QLatin1Char('/') + key);
        if (found == settings_.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("no such setting"));
            return {};
        }
        const QDBusVariant value(found.value());
        return wrapTwice_ ? QDBusVariant(QVariant::fromValue(value)) : value;
    }

private:
    QString name() const { return QStringLiteral("fake-portal-%1").arg(quintptr(this)); }

    QHash<QString, QVariant> settings_;
    bool wrapTwice_;
    QDBusConnection bus_;
};

bool waitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(20000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

// Lets every earlier reply of the portal arrive: its answers come in the order asked, so
// once a later question is answered, "still false" means the answers were heard.
void settle(const FakePortal& portal) {
    QDBusMessage probe = QDBusMessage::createMethodCall(portal.service(), settingsPath,
                                                        settingsInterface, QStringLiteral("Read"));
    probe << QStringLiteral("probe") << QStringLiteral("probe");
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(probe));
    ASSERT_TRUE(waitFor([&] { return watcher.isFinished(); }));
    QCoreApplication::processEvents();
}

const QString gnome = QStringLiteral("org.gnome.desktop.interface/enable-animations");
const QString kde = QStringLiteral("org.kde.kdeglobals.KDE/AnimationDurationFactor");

TEST(DesktopMotion, FollowsTheDesktopsAnimationSetting) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus";
    struct Case {
        const char* name;
        QHash<QString, QVariant> settings;
        bool wrapTwice;
        bool reduced;
    };
    const QList<Case> cases{
        {"GNOME, animations off", {{gnome, false}}, false, true},
        {"GNOME, animations on", {{gnome, true}}, false, false},
        {"GNOME, older portal", {{gnome, false}}, true, true},
        {"KDE, speed factor 0 as text", {{kde, QStringLiteral("0")}}, false, true},
        {"KDE, speed factor 0 as a number", {{kde, 0.0}}, false, true},
        {"KDE, normal speed", {{kde, QStringLiteral("1")}}, false, false},
        {"a value of another kind", {{gnome, QStringLiteral("false")}}, false, false},
        {"no desktop setting", {}, false, false},
    };
    for (const Case& c : cases) {
        FakePortal portal(c.settings, c.wrapTwice);
        DesktopMotion motion(portal.service());
        if (c.reduced) {
            EXPECT_TRUE(waitFor([&] { return motion.reduced(); })) << c.name;
        }
        settle(portal);
        EXPECT_EQ(motion.reduced(), c.reduced) << c.name;
    }
}

TEST(DesktopMotion, FollowsLaterChanges) {
    FakePortal portal({{gnome, true}});
    DesktopMotion motion(portal.service());
    settle(portal);
    ASSERT_FALSE(motion.reduced());
    // The bus may take a moment to route the portal's signals to a new listener, so the
    // change is announced until it is heard.
    const auto announce = [&](bool animations) {
        return waitFor([&] {
            portal.change(QStringLiteral("org.gnome.desktop.interface"),
                          QStringLiteral("enable-animations"), animations);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            return motion.reduced() == !animations;
        });
    };
    EXPECT_TRUE(announce(false));
    EXPECT_TRUE(announce(true));
}

TEST(DesktopMotion, NoPortalMeansMotion) {
    DesktopMotion motion(QStringLiteral("org.tarnwick.NoSuchPortal"));
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(motion.reduced());
}

} // namespace

#include "DesktopMotionTests.moc"
