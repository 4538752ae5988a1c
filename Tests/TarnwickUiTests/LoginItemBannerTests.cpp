#include "FakeLoginItemService.h"

#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Text/WrappingLabel.h"
#include "TarnwickApp/Upkeep/LoginItem.h"
#include "TarnwickApp/Upkeep/PermissionBanner.h"

#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Status = LoginItemService::Status;

// The banner at the top of a window, over a login item on a scripted desktop.
class LoginItemBannerTest : public testing::Test {
protected:
    QTemporaryDir home;
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeLoginItemService> service = std::make_shared<FakeLoginItemService>();
    LoginItem item{defaults, AppLog{home.filePath(QStringLiteral("app.log"))}, service};
    Model model{defaults, std::nullopt, [] { return QStringList{QStringLiteral("en")}; }};
    QWidget window;
    PermissionBanner* banner = new PermissionBanner(model, item);

    LoginItemBannerTest() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(banner);
        window.show();
    }
};

} // namespace

TEST_F(LoginItemBannerTest, NothingIsShownWhileNothingIsMissing) {
    item.apply();
    EXPECT_TRUE(item.missing().isEmpty());
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(LoginItemBannerTest, AnItemWaitingForApprovalShowsTheWarningInTheInterfaceLanguage) {
    service->after = Status::requiresApproval;
    item.apply();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->banner()->tone(), Tone::warning);
    EXPECT_TRUE(banner->banner()->titleLabel()->spokenText().contains(
        QStringLiteral("Project Tarnwick cannot open at login")));
    EXPECT_TRUE(banner->banner()->detailLabel()->spokenText().contains(
        QStringLiteral("startup applications settings")));
    EXPECT_EQ(banner->openButton()->text(), QStringLiteral("Open Startup Applications"));

    model.setLanguage(AppLanguage::russian);
    EXPECT_TRUE(banner->banner()->titleLabel()->spokenText().contains(
        QStringLiteral("Project Tarnwick не может открываться при входе в систему")));
    EXPECT_EQ(banner->openButton()->text(), QStringLiteral("Открыть автозапуск"));
}

TEST_F(LoginItemBannerTest, OpeningStartupApplicationsLeavesTheBannerUntilTheNextApply) {
    service->before = service->after = Status::requiresApproval;
    item.apply();
    QTest::mouseClick(banner->openButton(), Qt::LeftButton);
    EXPECT_EQ(service->calls, QStringList{QStringLiteral("openSettings")});
    EXPECT_TRUE(banner->isVisible());

    // The person allowed it meanwhile; the next apply sees that.
    service->before = Status::enabled;
    item.apply();
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(LoginItemBannerTest, TurningOpenAtLoginOffClearsTheBanner) {
    service->before = Status::requiresApproval;
    service->after = Status::notRegistered;
    item.apply();
    ASSERT_TRUE(banner->isVisible());
    item.setEnabled(false);
    EXPECT_FALSE(banner->isVisible());
}

} // namespace tarnwick
