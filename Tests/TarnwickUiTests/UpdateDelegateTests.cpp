#include "UpdateFixture.h"

#include "TarnwickApp/Shell/ApplicationDelegate.h"

using namespace tarnwick;
using namespace std::chrono_literals;

namespace {

const QString v200 = QStringLiteral("2.0.0");

// The delegate's launch and quit steps with the fixture's updates controller.
class UpdateDelegate : public UpdateFixture {
public:
    std::unique_ptr<Updates> updates;
    std::unique_ptr<ApplicationDelegate> delegate;

    void SetUp() override {
        UpdateFixture::SetUp();
        updates = make();
        AppContext context;
        context.model = model.get();
        context.updates = updates.get();
        delegate = std::make_unique<ApplicationDelegate>(context, QStringList());
    }
};

} // namespace

TEST_F(UpdateDelegate, LaunchStartsTheChecks) {
    stage(v200);
    delegate->didFinishLaunching();
    EXPECT_EQ(updates->staged(), StagedUpdate{v200});

    stage({});
    clock->advance(Updates::checkEvery);
    EXPECT_EQ(updates->staged(), std::nullopt);
}

TEST_F(UpdateDelegate, QuitInstallsAStagedUpdateWithoutReopening) {
    delegate->willTerminate();
    EXPECT_EQ(spawns.size(), 0);

    stage(v200);
    delegate->willTerminate();
    ASSERT_EQ(spawns.size(), 1);
    EXPECT_EQ(spawns[0].argv.value(8), QStringLiteral("quit"));
    EXPECT_EQ(logLines(), QList<QJsonObject>());
}
