#include "UpdateFixture.h"

#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Shell/AppCommands.h"
#include "TarnwickApp/Shell/ApplicationDelegate.h"
#include "TarnwickApp/Shell/Mnemonics.h"
#include "TarnwickApp/Shell/WindowRegistry.h"
#include "TarnwickApp/Upkeep/UpdateCommands.h"
#include "TarnwickApp/Upkeep/UpdateToolbarButton.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace tarnwick;

namespace {

const QString v200 = QStringLiteral("2.0.0");

class UpdateItems : public UpdateFixture {
public:
    std::unique_ptr<Updates> updates;

    void SetUp() override {
        UpdateFixture::SetUp();
        updates = make();
    }
};

// The colour of an icon's fully opaque pixels.
QColor inkOf(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255)
                return pixel;
        }
    }
    return {};
}

} // namespace

TEST_F(UpdateItems, MenuItemOffersRestartOrTheInstallCommand) {
    const struct {
        const char* name;
        QString staged;
        QString offered;
        bool russian;
        std::optional<QString> text; // nothing: no item
        QString help;
    } cases[] = {
        {"staged",
         v200,
         {},
         false,
         QStringLiteral("Restart to update"),
         QStringLiteral("Version 2.0.0 is ready. Restart to update; it also installs when you "
                        "quit.")},
        {"staged and available", v200, QStringLiteral("2.1.0"), false,
         QStringLiteral("Restart to update"),
         QStringLiteral("Version 2.0.0 is ready. Restart to update; it also installs when you "
                        "quit.")},
        {"only available",
         {},
         QStringLiteral("2.1.0"),
         false,
         QStringLiteral("Version 2.1.0 is available: copy the install command"),
         QStringLiteral("Automatic updates are off, so this version waits for you. Run "
                        "project-tarnwick full update --apply in a terminal to install it.")},
        {"nothing", {}, {}, false, {}, {}},
        {"staged in Russian",
         v200,
         {},
         true,
         QStringLiteral("Перезапустить для обновления"),
         QStringLiteral("Версия 2.0.0 готова. Перезапустите приложение, чтобы обновиться; "
                        "обновление также установится при выходе.")},
        {"available in Russian",
         {},
         QStringLiteral("2.1.0"),
         true,
         QStringLiteral("Доступна версия 2.1.0: скопировать команду установки"),
         QStringLiteral("Автоматические обновления выключены, поэтому эта версия ждёт вас. Чтобы "
                        "установить её, выполните project-tarnwick full update --apply в "
                        "терминале.")},
    };
    UpdateCommands commands(*model, *updates);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(workspace).removeRecursively();
        stage(c.staged);
        if (!c.offered.isEmpty())
            offer(c.offered);
        model->setLanguage(c.russian ? AppLanguage::russian : AppLanguage::english);
        updates->check();

        EXPECT_EQ(commands.action()->isVisible(), c.text.has_value());
        if (!c.text)
            continue;
        EXPECT_EQ(commands.action()->text(), *c.text);
        EXPECT_EQ(commands.action()->toolTip(), c.help);
        EXPECT_TRUE(commands.action()->shortcut().isEmpty());
    }
}

TEST_F(UpdateItems, CopyItemLeavesExactlyTheInstallCommand) {
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    offer(QStringLiteral("2.1.0"));
    updates->check();
    UpdateCommands commands(*model, *updates);
    QMenu menu;
    QAction* about = menu.addAction(QStringLiteral("About Project Tarnwick"));
    QAction* quit = menu.addAction(QStringLiteral("Quit"));
    commands.addTo(menu, about);
    EXPECT_EQ(menu.actions(), (QList<QAction*>{about, commands.action(), quit}));

    commands.action()->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), UpdateState::installCommand);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("project-tarnwick full update --apply"));
    EXPECT_EQ(spawns.size(), 0);
}

TEST_F(UpdateItems, RestartItemRestarts) {
    stage(v200);
    updates->check();
    UpdateCommands commands(*model, *updates);
    commands.action()->trigger();
    ASSERT_EQ(spawns.size(), 1);
    EXPECT_EQ(terminated, 1);
}

TEST_F(UpdateItems, ToolbarButtonShowsWhileStagedAndSaysWhenARestartCouldNotStart) {
    QToolBar toolbar;
    toolbar.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* button = new UpdateToolbarButton(*model, *updates, &toolbar);
    toolbar.addAction(button);
    toolbar.show();
    // The toolbar lays its buttons out again once events are processed.
    const auto widget = [&] {
        settle();
        return qobject_cast<QToolButton*>(toolbar.widgetForAction(button));
    };
    EXPECT_FALSE(widget()->isVisible());

    stage(v200);
    updates->check();
    ASSERT_TRUE(widget()->isVisible());
    EXPECT_EQ(widget()->text(), QStringLiteral("Restart to update"));
    EXPECT_FALSE(widget()->icon().isNull());
    // Drawn in the text colour like the toolbar's other symbols, legible on the toolbar.
    EXPECT_EQ(inkOf(widget()->icon()), Theme::text());
    const QString ready = QStringLiteral(
        "Version 2.0.0 is ready. Restart to update; it also installs when you quit.");
    EXPECT_EQ(widget()->toolTip(), ready);

    spawnError = BridgeError::failed(QStringLiteral("No such file or directory"));
    QTest::mouseClick(widget(), Qt::LeftButton);
    EXPECT_EQ(spawns.size(), 1);
    EXPECT_TRUE(widget()->isVisible());
    EXPECT_EQ(widget()->toolTip(),
              QStringLiteral("The update could not start. It installs when you quit Project "
                             "Tarnwick."));
    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(widget()->text(), QStringLiteral("Перезапустить для обновления"));
    EXPECT_EQ(widget()->toolTip(), QStringLiteral("Не удалось запустить обновление. Оно "
                                                  "установится при выходе из Project Tarnwick."));

    model->setLanguage(AppLanguage::english);
    spawnError.reset();
    QTest::mouseClick(widget(), Qt::LeftButton);
    EXPECT_EQ(spawns.size(), 2);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(widget()->toolTip(), ready);

    stage({});
    updates->check();
    EXPECT_FALSE(widget()->isVisible());
}

TEST_F(UpdateItems, ApplicationMenusHoldTheItemAfterAbout) {
    WindowRegistry registry(*model);
    AppContext context;
    context.model = model.get();
    context.windows = &registry;
    context.updates = updates.get();
    ApplicationDelegate delegate(context, QStringList());
    AppCommands commands(context, delegate);
    const QList<QAction*> help = commands.helpMenu()->actions();
    ASSERT_EQ(help.size(), 2);
    EXPECT_EQ(withoutMnemonic(help[0]->text()), QStringLiteral("About Project Tarnwick"));
    EXPECT_FALSE(help[1]->isVisible());

    stage(v200);
    updates->check();
    EXPECT_TRUE(help[1]->isVisible());
    EXPECT_EQ(withoutMnemonic(help[1]->text()), QStringLiteral("Restart to update"));
    help[1]->trigger();
    EXPECT_EQ(spawns.size(), 1);
}
