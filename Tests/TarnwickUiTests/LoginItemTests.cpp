#include "FakeLoginItemService.h"

#include "TarnwickApp/Upkeep/LoginItem.h"
#include "TarnwickPlatform/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Status = LoginItemService::Status;

class LoginItemTest : public testing::Test {
protected:
    QTemporaryDir home;
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeLoginItemService> service = std::make_shared<FakeLoginItemService>();
    AppLog log{home.filePath(QStringLiteral("app.log"))};
    LoginItem item{defaults, log, service};

    // Each log line without its time, as "event code key=value".
    QStringList logged() {
        QFile file(log.file);
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            QJsonObject line = QJsonDocument::fromJson(raw).object();
            if (line.isEmpty())
                continue;
            QString text = line.take(QStringLiteral("event")).toString() + QLatin1Char(' ') +
                           line.take(QStringLiteral("code")).toString();
            line.remove(QStringLiteral("at"));
            for (auto field = line.begin(); field != line.end(); ++field)
                text += QLatin1Char(' ') + field.key() + QLatin1Char('=') + field->toString();
            lines << text;
        }
        return lines;
    }
};

// Built on use: the permission's texts are constants of another translation unit.
MissingPermission loginItemPermission() {
    return {AppPermissions::loginItemCode, AppPermissions::loginItemTitle,
            AppPermissions::loginItemDetail};
}
const QString permissionLine =
    QStringLiteral("app_permission missing permission=login-item-not-allowed");

struct ApplyCase {
    const char* name;
    std::optional<QJsonValue> stored;
    Status before;
    Status after;
    bool registerThrows;
    bool unregisterThrows;
    QStringList calls;
    QStringList lines;
    bool missing;
    bool storedAfter;
};

const ApplyCase applyCases[] = {
    {"first launch registers",
     std::nullopt,
     Status::notRegistered,
     Status::enabled,
     false,
     false,
     {QStringLiteral("register")},
     {QStringLiteral("login_item registered")},
     false,
     true},
    {"first launch waits for approval",
     std::nullopt,
     Status::notRegistered,
     Status::requiresApproval,
     false,
     false,
     {QStringLiteral("register")},
     {QStringLiteral("login_item registered"), QStringLiteral("login_item requires_approval"),
      permissionLine},
     true,
     true},
    {"registering throws",
     true,
     Status::notRegistered,
     Status::enabled,
     true,
     false,
     {QStringLiteral("register")},
     {QStringLiteral("login_item failed action=register"), permissionLine},
     true,
     true},
    {"outside a bundle",
     true,
     Status::notFound,
     Status::notFound,
     true,
     false,
     {QStringLiteral("register")},
     {QStringLiteral("login_item failed action=register"), permissionLine},
     true,
     true},
    {"already enabled", true, Status::enabled, Status::enabled, false, false, {}, {}, false, true},
    {"waiting for approval and wanted",
     true,
     Status::requiresApproval,
     Status::requiresApproval,
     false,
     false,
     {},
     {QStringLiteral("login_item requires_approval"), permissionLine},
     true,
     true},
    {"turned off while waiting",
     false,
     Status::requiresApproval,
     Status::notRegistered,
     false,
     false,
     {QStringLiteral("unregister")},
     {QStringLiteral("login_item unregistered")},
     false,
     false},
    {"turned off while enabled",
     false,
     Status::enabled,
     Status::notRegistered,
     false,
     false,
     {QStringLiteral("unregister")},
     {QStringLiteral("login_item unregistered")},
     false,
     false},
    {"unregistering throws",
     false,
     Status::enabled,
     Status::enabled,
     false,
     true,
     {QStringLiteral("unregister")},
     {QStringLiteral("login_item failed action=unregister")},
     false,
     false},
    {"off and not registered",
     false,
     Status::notRegistered,
     Status::notRegistered,
     false,
     false,
     {},
     {},
     false,
     false},
    {"a string counts as on",
     QStringLiteral("no"),
     Status::notRegistered,
     Status::enabled,
     false,
     false,
     {QStringLiteral("register")},
     {QStringLiteral("login_item registered")},
     false,
     true},
};

} // namespace

TEST_F(LoginItemTest, ApplyReconcilesLogsAndPublishesWhatIsMissing) {
    for (const ApplyCase& c : applyCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log.file);
        *defaults = c.stored ? MemoryDefaults(QJsonObject{{LoginItemPolicy::key, *c.stored}})
                             : MemoryDefaults();
        *service = FakeLoginItemService();
        service->before = c.before;
        service->after = c.after;
        service->registerThrows = c.registerThrows;
        service->unregisterThrows = c.unregisterThrows;

        const QList<MissingPermission> expected =
            c.missing ? QList{loginItemPermission()} : QList<MissingPermission>();
        EXPECT_EQ(item.apply(), expected);
        EXPECT_EQ(item.missing(), expected);
        EXPECT_EQ(service->calls, c.calls);
        EXPECT_EQ(logged(), c.lines);
        EXPECT_EQ(defaults->value(LoginItemPolicy::key), QJsonValue(c.storedAfter));
        EXPECT_EQ(item.enabled(), c.storedAfter);
    }
}

TEST_F(LoginItemTest, EnabledReadsTheStoredChoiceWithOnAsDefault) {
    EXPECT_TRUE(item.enabled());
    defaults->setValue(LoginItemPolicy::key, QStringLiteral("false"));
    EXPECT_TRUE(item.enabled());
    defaults->setValue(LoginItemPolicy::key, false);
    EXPECT_FALSE(item.enabled());
}

TEST_F(LoginItemTest, TurningTheSwitchOffWhileWaitingClearsTheBanner) {
    service->before = Status::requiresApproval;
    service->after = Status::notRegistered;
    item.apply();
    ASSERT_EQ(item.missing().size(), 1);
    QSignalSpy enabledSpy(&item, &LoginItem::enabledChanged);
    QSignalSpy missingSpy(&item, &LoginItem::missingChanged);

    item.setEnabled(false);
    EXPECT_EQ(enabledSpy.count(), 1);
    EXPECT_EQ(missingSpy.count(), 1);
    EXPECT_FALSE(item.enabled());
    EXPECT_TRUE(item.missing().isEmpty());
    EXPECT_EQ(service->calls, QStringList{QStringLiteral("unregister")});
    EXPECT_EQ(logged().last(), QStringLiteral("login_item unregistered"));
}

TEST_F(LoginItemTest, TurningTheSwitchOnWhenRegisteringFailsShowsTheBanner) {
    defaults->setValue(LoginItemPolicy::key, false);
    service->registerThrows = true;
    item.setEnabled(true);
    EXPECT_TRUE(item.enabled());
    EXPECT_EQ(item.missing(), QList{loginItemPermission()});
    EXPECT_EQ(logged(),
              (QStringList{QStringLiteral("login_item failed action=register"), permissionLine}));
}

TEST_F(LoginItemTest, OpeningTheSettingsChangesNothingHere) {
    service->before = service->after = Status::requiresApproval;
    item.apply();
    QSignalSpy missingSpy(&item, &LoginItem::missingChanged);
    item.openSettings();
    EXPECT_EQ(service->calls, QStringList{QStringLiteral("openSettings")});
    EXPECT_EQ(item.missing().size(), 1);
    EXPECT_EQ(missingSpy.count(), 0);
}

// An unwritable log must not stop the login item from doing its work.
TEST_F(LoginItemTest, ALogThatCannotBeWrittenIsLetGo) {
    LoginItem unlogged(defaults, AppLog{home.filePath(QStringLiteral("log-is-a-folder"))}, service);
    QDir().mkpath(home.filePath(QStringLiteral("log-is-a-folder")));
    EXPECT_TRUE(unlogged.apply().isEmpty());
    EXPECT_EQ(service->calls, QStringList{QStringLiteral("register")});
}

} // namespace tarnwick

namespace tarnwick {

// The login item over a real autostart entry, turned off by the desktop between two launches.
TEST_F(LoginItemTest, ARealEntryFollowsTheChoiceAndTheDesktopsSwitch) {
    const QString folder = home.filePath(QStringLiteral("config/autostart"));
    auto autostart = std::make_shared<XdgAutostart>(
        folder, QStringLiteral("/opt/ProjectTarnwick.app/Contents/bin/ProjectTarnwick"),
        [](const QString&) {});
    LoginItem real(defaults, log, autostart);

    EXPECT_TRUE(real.apply().isEmpty());
    QFile entry(autostart->entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(
        "Exec=\"/opt/ProjectTarnwick.app/Contents/bin/ProjectTarnwick\" --background\n"));
    entry.close();
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Append));
    entry.write("Hidden=true\n");
    entry.close();

    EXPECT_EQ(real.apply(), QList{loginItemPermission()});
    real.setEnabled(false);
    EXPECT_FALSE(QFile::exists(autostart->entryPath()));
    EXPECT_TRUE(real.missing().isEmpty());
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("login_item registered"),
                                     QStringLiteral("login_item requires_approval"), permissionLine,
                                     QStringLiteral("login_item unregistered")}));
}

} // namespace tarnwick
