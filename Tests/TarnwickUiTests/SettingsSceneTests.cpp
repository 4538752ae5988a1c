/*
 * Runs the application's own scene registration with a fake login item service and a scripted
 * engine, and checks what a launch and an open settings window lead to. The fixture fills a
 * context with pointers and registers the scenes. A test then either gives that context to a
 * delegate or opens windows by id and finds the settings content as a child widget. The windows
 * share one model, so a choice made in one can be read in another.
 */
#include "FakeLoginItemService.h"
#include "ModelFixture.h"

#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/Segmented.h"
#include "TarnwickApp/Settings/SettingsView.h"
#include "TarnwickApp/Shell/ApplicationDelegate.h"
#include "TarnwickApp/Shell/Scenes.h"
#include "TarnwickApp/Shell/WindowRegistry.h"
#include "TarnwickApp/Upkeep/LoginItem.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The application's scenes and delegate with a login item on a scripted desktop.
class SettingsScene : public ModelFixture {
protected:
    // The context is filled before addScenes receives it. The usage data reply is scripted here
    // too, before a test opens a window, so the usage section gets a value to show.
    SettingsScene() {
        context.model = model.get();
        context.windows = &registry;
        context.loginItem = &loginItem;
        addScenes(registry, context);
        engine.answer(QStringLiteral("analytics"), QJsonObject{{QStringLiteral("on"), true}});
    }

    // The folder and the service are declared before the login item because its initializer uses
    // both.
    QTemporaryDir home;
    std::shared_ptr<FakeLoginItemService> service = std::make_shared<FakeLoginItemService>();
    LoginItem loginItem{defaults, AppLog{home.filePath(QStringLiteral("app.log"))}, service};
    WindowRegistry registry{*model};
    AppContext context;
};

} // namespace

TEST_F(SettingsScene, LaunchingAppliesTheLoginItemOnce) {
    ApplicationDelegate delegate(
        context, {QStringLiteral("ProjectTarnwick"), QStringLiteral("--background")});
    delegate.didFinishLaunching();
    // Comparing the whole list fails on a second register call as well as on none.
    EXPECT_EQ(service->calls, QStringList{QStringLiteral("register")});
    EXPECT_EQ(defaults->value(LoginItemPolicy::key), QJsonValue(true));
}

TEST_F(SettingsScene, TheSettingsWindowShowsTheSettingsAtTheirWidth) {
    QWidget* window = registry.open(WindowRegistry::settings);
    ASSERT_TRUE(window);
    auto* view = window->findChild<SettingsView*>();
    ASSERT_TRUE(view);
    // The usage section appears only after the engine's reply, so the sizes are measured once it
    // is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(view->usageSection()->isVisible()); }));
    EXPECT_EQ(view->width(), SettingsView::contentWidth);
    EXPECT_EQ(window->width(), SettingsView::contentWidth);
    // The window follows the content's height as parts appear.
    EXPECT_EQ(window->height(), view->height());
    // No field has the keyboard: the first button does, named and ringed for the keyboard.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_FALSE(view->executableRow().field->hasFocus());
    EXPECT_EQ(window->focusWidget(), view->executableRow().choose);
    EXPECT_FALSE(window->focusWidget()->accessibleName().isEmpty());
    EXPECT_TRUE(showsFocusRing(window->focusWidget()));
}

} // namespace tarnwick

namespace tarnwick {

// Choosing a language in the settings window changes every open window at once, without Save.
TEST_F(SettingsScene, TheLanguagePickerChangesEveryOpenWindow) {
    QWidget* assistant = registry.open(WindowRegistry::assistant);
    QWidget* settings = registry.open(WindowRegistry::settings);
    auto* view = settings->findChild<SettingsView*>();
    ASSERT_TRUE(assistant && view);

    // Index 2 is Russian, after the system choice and English.
    QTest::mouseClick(view->languagePicker()->buttons().at(2), Qt::LeftButton);
    EXPECT_EQ(assistant->windowTitle(), QStringLiteral("Ассистент"));
    EXPECT_EQ(settings->windowTitle(), QStringLiteral("Настройки"));
    EXPECT_EQ(view->saveButton()->text(), QStringLiteral("Сохранить и проверить подключение"));
    EXPECT_FALSE(defaults->value(QStringLiteral("executable")));
}

} // namespace tarnwick
