#include "TarnwickCore/Upkeep/AppLifecycle.h"
#include "TarnwickPlatform/PropertyList.h"

#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

using tarnwick::LoginItemStatus;
using tarnwick::MissingPermission;
namespace AppPermissions = tarnwick::AppPermissions;
namespace LoginItemPolicy = tarnwick::LoginItemPolicy;
using Action = LoginItemPolicy::Action;

namespace {

QString text(const char* s) {
    return QString::fromUtf8(s);
}

const LoginItemStatus allStatuses[] = {LoginItemStatus::enabled, LoginItemStatus::notRegistered,
                                       LoginItemStatus::requiresApproval,
                                       LoginItemStatus::notFound};

} // namespace

TEST(LoginItemStatus, RawValuesAreExactWords) {
    for (const LoginItemStatus status : allStatuses)
        EXPECT_EQ(tarnwick::loginItemStatus(tarnwick::rawValue(status)), status);
    EXPECT_EQ(tarnwick::rawValue(LoginItemStatus::requiresApproval), text("requiresApproval"));
    for (const char* raw : {"Enabled", "not-registered", "notregistered", "", " enabled"})
        EXPECT_EQ(tarnwick::loginItemStatus(text(raw)), std::nullopt) << raw;
}

TEST(LoginItemPolicy, DecisionTable) {
    const struct {
        std::optional<bool> stored;
        LoginItemStatus status;
        LoginItemPolicy::Decision expected;
    } cases[] = {
        {false, LoginItemStatus::enabled, {Action::unregister, false}},
        {false, LoginItemStatus::requiresApproval, {Action::unregister, false}},
        {false, LoginItemStatus::notRegistered, {Action::keep, false}},
        {false, LoginItemStatus::notFound, {Action::keep, false}},
        {true, LoginItemStatus::notRegistered, {Action::register_, true}},
        {true, LoginItemStatus::notFound, {Action::register_, true}},
        {true, LoginItemStatus::enabled, {Action::keep, true}},
        {true, LoginItemStatus::requiresApproval, {Action::keep, true}},
        {std::nullopt, LoginItemStatus::notRegistered, {Action::register_, true}},
        {std::nullopt, LoginItemStatus::notFound, {Action::register_, true}},
        {std::nullopt, LoginItemStatus::enabled, {Action::keep, true}},
        {std::nullopt, LoginItemStatus::requiresApproval, {Action::keep, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginItemPolicy::decide(c.stored, c.status), c.expected)
            << (c.stored ? (*c.stored ? "on" : "off") : "absent") << " "
            << tarnwick::rawValue(c.status).toStdString();
    EXPECT_EQ(tarnwick::rawValue(Action::register_), text("register"));
}

TEST(AppPermissions, MissingOnlyWhenWantedAndNotAllowed) {
    const QList<MissingPermission> loginItem = {{AppPermissions::loginItemCode,
                                                 AppPermissions::loginItemTitle,
                                                 AppPermissions::loginItemDetail}};
    for (const LoginItemStatus status : allStatuses) {
        const bool needsApproval = status == LoginItemStatus::requiresApproval;
        EXPECT_TRUE(AppPermissions::missing(false, status, true).isEmpty());
        EXPECT_TRUE(AppPermissions::missing(false, status, false).isEmpty());
        EXPECT_EQ(AppPermissions::missing(true, status, true), loginItem);
        EXPECT_EQ(AppPermissions::missing(true, status, false).isEmpty(), !needsApproval);
    }
    EXPECT_EQ(AppPermissions::loginItemCode, text("login-item-not-allowed"));
}

TEST(MissingPermission, EqualOnlyWhenEveryFieldIs) {
    const MissingPermission a{text("code"), text("title"), text("detail")};
    EXPECT_EQ(a, (MissingPermission{text("code"), text("title"), text("detail")}));
    EXPECT_NE(a, (MissingPermission{text("code"), text("other"), text("detail")}));
    EXPECT_NE(a, (MissingPermission{text("code"), text("title"), text("other")}));
}

// The banner looks these texts up; a wording that drifts from the catalog key would show
// English to a Russian reader.
TEST(AppPermissions, TextsAreKeysOfTheRussianCatalog) {
    QFile file(text(TARNWICK_SOURCE_DIR "/Sources/TarnwickCore/Resources/ru.lproj/"
                                        "Localizable.strings"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QVariantMap catalog = tarnwick::PropertyList::parse(file.readAll()).value().toMap();
    EXPECT_TRUE(catalog.contains(AppPermissions::loginItemTitle));
    EXPECT_TRUE(catalog.contains(AppPermissions::loginItemDetail));
}
