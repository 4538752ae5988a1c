#include "UpdateFixture.h"

#include "TarnwickPlatform/Bundle.h"
#include "TarnwickPlatform/LauncherBadge.h"

#include <QDBusConnection>
#include <QTest>
#include <QVariantMap>

using namespace tarnwick;

namespace {

// A signal passes the session bus at once; only a stuck bus comes near this, as the bus and
// its keyring serve every test running at the same time.
constexpr int busWaitMs = 30'000;

// Records the launcher API's Update signals seen on the session bus.
class LauncherWatcher final : public QObject {
    Q_OBJECT
public:
    QList<QPair<QString, QVariantMap>> updates;

public slots:
    void update(const QString& appUri, const QVariantMap& properties) {
        updates.append({appUri, properties});
    }
};

class UpdateBadge : public UpdateFixture {};

} // namespace

TEST_F(UpdateBadge, LauncherEntryShowsACountWhileAnUpdateIsStaged) {
    // A connection of its own, as a launcher would have.
    QDBusConnection listener =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("launcher"));
    if (!listener.isConnected())
        GTEST_SKIP() << "no session bus";
    LauncherWatcher watcher;
    // The bus delivers a signal only to a slot named by its signature. Only this process's
    // own signals count: other tests and started copies of the application share the bus.
    const QString sender = QDBusConnection::sessionBus().baseService();
    ASSERT_TRUE(listener.connect(sender, DBusLauncherBadge::path, DBusLauncherBadge::interface,
                                 QStringLiteral("Update"), &watcher,
                                 SLOT(update(QString, QVariantMap))));

    Updates::Setup standard = Updates::Setup::standard(defaults, Bundle::main(), AppLog{logFile});
    standard.running = QStringLiteral("1.9.0");
    Updates updates(std::move(standard));
    stage(QStringLiteral("2.0.0"));
    updates.check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.updates.size() == 1; }, busWaitMs));
    stage({});
    updates.check();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.updates.size() == 2; }, busWaitMs));

    const QString uri = QStringLiteral("application://org.tarnwick.ProjectTarnwick.desktop");
    EXPECT_EQ(watcher.updates[0].first, uri);
    EXPECT_EQ(watcher.updates[0].second.value(QStringLiteral("count")).toLongLong(), 1);
    EXPECT_EQ(watcher.updates[0].second.value(QStringLiteral("count-visible")), QVariant(true));
    EXPECT_EQ(watcher.updates[1].first, uri);
    EXPECT_EQ(watcher.updates[1].second.value(QStringLiteral("count-visible")), QVariant(false));
    QDBusConnection::disconnectFromBus(QStringLiteral("launcher"));
}

#include "UpdateBadgeTests.moc"
