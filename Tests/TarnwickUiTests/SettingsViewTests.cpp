/*
 * Drives the settings content with clicks and keys and compares what it shows with the model, the
 * stored defaults and the calls the engine and the login service received. Most tests use a
 * scripted engine: a reply is set with answer(), may be kept back with hold() to look at the state
 * in between, and comes through after release(). Replies have to be scripted before the action
 * that asks for them. The last fixture replaces the script with the engine test double and waits
 * for a whole save to finish. Both fixtures pass the view a callback in place of the open panel,
 * so no dialog appears.
 */
#include "EngineDouble.h"
#include "FakeLoginItemService.h"
#include "ModelFixture.h"

#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Segmented.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Settings/SettingsStatus.h"
#include "TarnwickApp/Settings/SettingsView.h"
#include "TarnwickApp/Settings/Switch.h"
#include "TarnwickApp/Text/WrappingLabel.h"
#include "TarnwickApp/Upkeep/LoginItem.h"
#include "TarnwickCore/Palette/Palette.h"
#include "TarnwickCore/Text/Localizer.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Status = LoginItemService::Status;

// The keys are the English sentences themselves, so a test names a text by what an English reader
// sees.
QString english(const QString& key) {
    return Localizer::shared().text(key, QStringLiteral("en"), {});
}

QString russian(const QString& key) {
    return Localizer::shared().text(key, QStringLiteral("ru"), {});
}

// The settings window's content over a model on a scripted engine.
class SettingsViewTest : public ModelFixture {
protected:
    QTemporaryDir home;
    std::shared_ptr<FakeLoginItemService> service = std::make_shared<FakeLoginItemService>();
    LoginItem loginItem{defaults, AppLog{home.filePath(QStringLiteral("app.log"))}, service};
    // What the open panel was asked for, and what it answers.
    QList<bool> panels;
    QStringList starts;
    // Empty stands for a cancelled panel. The callback reads it on every call, so a test can
    // change the answer between two clicks on the same view.
    std::optional<QString> chosen;
    // Declared last and so destroyed first, while the login item and the lists its panel callback
    // writes to still exist.
    std::unique_ptr<SettingsView> view;

    void open() {
        view = std::make_unique<SettingsView>(
            *model, loginItem, [this](QWidget*, bool directory, const QString& start) {
                panels << directory;
                starts << start;
                return chosen;
            });
        view->show();
    }

    // Showing the view asks for the usage data, so the reply has to be scripted before open(). A
    // timeout leaves the usage section hidden unless a test scripts another reply.
    void SetUp() override {
        engine.answer(QStringLiteral("analytics"), BridgeError::timeout());
        open();
    }

    // Lists the visible parts in a fixed order: connected, ready, failure, saved. The first two
    // give their text and the others a fixed word, so one comparison checks what is shown and also
    // that nothing else is.
    QStringList visibleStatus() {
        SettingsStatus* status = view->status();
        QStringList shown;
        if (status->connectedRow()->isVisible())
            shown << status->connectedText()->text();
        if (status->readyText()->isVisible())
            shown << status->readyText()->text();
        if (status->failureRow()->isVisible())
            shown << QStringLiteral("failure");
        if (status->savedText()->isVisible())
            shown << QStringLiteral("saved");
        return shown;
    }
};

// A QColor made from a QRgb ignores the alpha bits, so the result is opaque whatever the top byte
// holds.
QColor colour(Palette::RGB rgb) {
    return QColor(QRgb(rgb.hex));
}

} // namespace

TEST_F(SettingsViewTest, BeforeTheFirstStatusReplyTheStatusAreaIsEmpty) {
    EXPECT_TRUE(visibleStatus().isEmpty());
    // An empty status area takes no room: one gap separates the Save button from the note.
    QPushButton* save = nullptr;
    for (QPushButton* button : view->findChildren<QPushButton*>())
        if (button->text() == english(QStringLiteral("Save and check connection")))
            save = button;
    ASSERT_NE(save, nullptr);
    // Applies any pending layout now, so the positions read below are final.
    view->layout()->activate();
    // The button's bottom edge is mapped into the view because a widget's own position is relative
    // to its parent.
    const int saveBottom = save->mapTo(view.get(), QPoint(0, save->height())).y();
    // Four pixels of slack are allowed on top of the one gap.
    EXPECT_LE(view->closingNote()->y() - saveBottom, Theme::gap() + 4);
}

TEST_F(SettingsViewTest, StatusAreaFollowsTheConnection) {
    // An engine that answers but has its agent turned off counts as connected and not ready, so
    // the connected line and a failure show together.
    QJsonObject disabled = readyStatus();
    disabled.insert(QStringLiteral("agent_enabled"), false);
    const QString connected = QStringLiteral("Connected to Tarnwick 2.4.1 (tarnwick-assistant/1).");
    const struct {
        const char* name;
        FakeEngine::Outcome status;
        QStringList shown;
        std::optional<QColor> failureColour;
    } cases[] = {
        {"ready",
         readyStatus(),
         {connected, english(QStringLiteral("The assistant is ready."))},
         {}},
        {"connected, not ready",
         disabled,
         {connected, QStringLiteral("failure")},
         colour(Palette::warning)},
        {"no engine",
         BridgeError::missing(QStringLiteral("/nowhere/project-tarnwick")),
         {QStringLiteral("failure")},
         toneColor(Tone::warning)},
        {"engine timed out",
         BridgeError::timeout(),
         {QStringLiteral("failure")},
         toneColor(Tone::negative)},
    };
    // The cases run in turn on one view, so each also checks that the parts of the case before are
    // gone: "no engine" has to drop the connected line that "connected, not ready" showed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.answer(QStringLiteral("status"), c.status);
        QCoro::waitFor(model->refresh());
        EXPECT_EQ(visibleStatus(), c.shown);
        // The ready case expects no failure, so it must leave before the model's failure is
        // dereferenced.
        if (!c.failureColour)
            continue;
        const Failure& failure = *model->failure();
        EXPECT_EQ(view->status()->failureColor(), *c.failureColour);
        // Only the first twenty characters of the model's message are looked for; the rest of the
        // spoken text may differ.
        EXPECT_TRUE(view->status()->failureText()->spokenText().contains(
            model->message(failure.code, failure.detail).left(20)))
            << view->status()->failureText()->spokenText().toStdString();
    }
}

TEST_F(SettingsViewTest, SaveShowsCheckingUntilTheEngineAnswersThenTheSavedTime) {
    engine.answer(QStringLiteral("status"), readyStatus());
    // The held reply keeps the check running, so the disabled button and the "Checking…" text can
    // be read before the answer arrives.
    engine.hold(QStringLiteral("status"));
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_TRUE(view->checking()->isVisible());
    EXPECT_EQ(view->checkingText()->text(), QStringLiteral("Checking…"));

    engine.release();
    // The reply is handled in the event loop, so the test waits for the button to come back before
    // it reads the result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(view->saveButton()->isEnabled()); }));
    EXPECT_FALSE(view->checking()->isVisible());
    ASSERT_TRUE(model->savedAt());
    // The saved time is the last part visibleStatus() adds, after the connected and ready texts.
    EXPECT_EQ(visibleStatus().last(), QStringLiteral("saved"));
    EXPECT_EQ(view->status()->savedText()->text(),
              QStringLiteral("Saved ") +
                  SettingsStatus::savedTime(*model->savedAt(), QStringLiteral("en")));

    // No second save happens here. The moment in savedAt() stays, and only its wording and time
    // format follow the new language.
    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(view->status()->savedText()->text(),
              QStringLiteral("Сохранено в ") +
                  SettingsStatus::savedTime(*model->savedAt(), QStringLiteral("ru")));
}

TEST_F(SettingsViewTest, CheckingShowsWhicheverWindowStartedTheRefresh) {
    engine.hold(QStringLiteral("status"));
    // The task is kept rather than waited for, which leaves the refresh suspended on the held
    // reply. It starts from the model, not from this view's button.
    auto refresh = model->refresh();
    EXPECT_TRUE(view->checking()->isVisible());
    EXPECT_FALSE(view->saveButton()->isEnabled());
    // Return is the window's default action, and it is off while checking.
    QTest::keyClick(view.get(), Qt::Key_Return);
    // The one call is the refresh itself; a second would mean that Return had pressed Save.
    EXPECT_EQ(engine.calls(QStringLiteral("status")).size(), 1);
    engine.release();
    // Waiting for the task lets the refresh run to its end before the view is read again.
    QCoro::waitFor(std::move(refresh));
    EXPECT_FALSE(view->checking()->isVisible());
}

TEST_F(SettingsViewTest, SavedTimeIsATimeOfDayWithSecondsInTheInterfaceLanguage) {
    const QDateTime at(QDate(2026, 3, 5), QTime(15, 4, 5));
    EXPECT_EQ(SettingsStatus::savedTime(at, QStringLiteral("ru")), QStringLiteral("15:04:05"));
    // 15:04:05 reads as 3:04:05 with PM in English. Only the two ends are compared, because locale
    // data differ in the kind of space before PM.
    const QString english = SettingsStatus::savedTime(at, QStringLiteral("en"));
    EXPECT_TRUE(english.startsWith(QStringLiteral("3:04:05"))) << english.toStdString();
    EXPECT_TRUE(english.endsWith(QStringLiteral("PM"))) << english.toStdString();
}

TEST_F(SettingsViewTest, UsageDataShowsOnlyWithAValueAndFollowsTheEngine) {
    // Showing the window asked once, and the engine did not answer.
    EXPECT_EQ(engine.calls(QStringLiteral("analytics")).size(), 1);
    EXPECT_FALSE(view->usageSection()->isVisible());

    engine.answer(QStringLiteral("analytics"), QJsonObject{{QStringLiteral("on"), true}});
    // Hiding and showing the view makes it ask again, which brings the number of calls from one to
    // two.
    view->hide();
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(view->usageSection()->isVisible()); }));
    EXPECT_EQ(engine.calls(QStringLiteral("analytics")).size(), 2);
    EXPECT_TRUE(view->usageSwitch()->isChecked());
    EXPECT_EQ(view->usageSwitch()->text(), QStringLiteral("Send anonymous usage and error data"));

    // The reply is set to off before the click, so the answer to the request the click sends
    // agrees with the switch's new position.
    engine.answer(QStringLiteral("analytics"), QJsonObject{{QStringLiteral("on"), false}});
    QTest::mouseClick(view->usageSwitch(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(!view->usageSwitch()->isChecked()); }));
    // The request has to carry the wanted state, not merely ask for the current one.
    EXPECT_EQ(engine.calls(QStringLiteral("analytics")).last().request.value(QStringLiteral("op")),
              QStringLiteral("off"));
}

TEST_F(SettingsViewTest, TheLanguagePickerSwitchesEveryOpenViewAtOnce) {
    // A second view over the same model and login item stands for another open window; the click
    // below is made in the first view only.
    SettingsView second(*model, loginItem,
                        [](QWidget*, bool, const QString&) { return std::nullopt; });
    second.show();
    const QList<QPushButton*> options = view->languagePicker()->buttons();
    // Asserted rather than expected, because the options are indexed up to 2 below.
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0]->text(), QStringLiteral("System"));

    QTest::mouseClick(options[2], Qt::LeftButton);
    EXPECT_EQ(model->language(), AppLanguage::russian);
    const QString introduction = QStringLiteral(
        "Connect to your local Tarnwick engine. Choose a compatible installed CLI and its private "
        "workspace.");
    for (const SettingsView* shown : {view.get(), &second}) {
        EXPECT_EQ(shown->introduction()->text(), russian(introduction));
        EXPECT_EQ(shown->saveButton()->text(),
                  russian(QStringLiteral("Save and check connection")));
        EXPECT_EQ(shown->languagePicker()->selection(), QStringLiteral("ru"));
        const QList<QPushButton*> labels = shown->languagePicker()->buttons();
        // Only the system choice is translated. Each language keeps its own name, so a reader can
        // find it from any interface language.
        EXPECT_EQ(labels[0]->text(), QStringLiteral("Системный"));
        EXPECT_EQ(labels[1]->text(), QStringLiteral("English"));
        EXPECT_EQ(labels[2]->text(), QStringLiteral("Русский"));
    }
    // The choice is already stored although Save was never pressed.
    EXPECT_EQ(defaults->value(QStringLiteral("language")), QJsonValue(QStringLiteral("ru")));

    QTest::mouseClick(options[1], Qt::LeftButton);
    // The English text equals its key, so the untranslated constant is the expected value.
    EXPECT_EQ(second.introduction()->text(), introduction);
}

TEST_F(SettingsViewTest, PathsAreEditedInPlaceAndSavedOnlyBySave) {
    QTemporaryDir folders;
    const QString real = folders.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real));
    // The link gives the workspace two paths, so the test can tell the chosen path from the
    // resolved one.
    ASSERT_TRUE(QFile::link(real, folders.filePath(QStringLiteral("link"))));

    // Cancelling the panel changes nothing.
    const QString executable = model->executable();
    // The answer is still empty here, which is how the callback reports a cancelled panel.
    view->executableRow().choose->click();
    EXPECT_EQ(model->executable(), executable);

    chosen = QStringLiteral("/opt/engine/bin/project-tarnwick");
    view->executableRow().choose->click();
    chosen = folders.filePath(QStringLiteral("link"));
    view->workspaceRow().choose->click();
    // The cancelled and the accepted choice of the program each asked for a file, and the choice
    // of the workspace asked for a folder.
    EXPECT_EQ(panels, (QList<bool>{false, false, true}));
    EXPECT_EQ(model->executable(), QStringLiteral("/opt/engine/bin/project-tarnwick"));
    EXPECT_EQ(view->executableRow().field->text(), model->executable());
    // A workspace chosen through a link is kept as the folder the link leads to, while the program
    // above keeps the path as it was chosen.
    EXPECT_EQ(model->workspace(), QDir(real).canonicalPath());

    // Typing reaches the model at once and unchanged, leading space included, while the defaults
    // still hold no workspace.
    view->workspaceRow().field->clear();
    QTest::keyClicks(view->workspaceRow().field, QStringLiteral(" relative/place"));
    EXPECT_EQ(model->workspace(), QStringLiteral(" relative/place"));
    EXPECT_FALSE(defaults->value(QStringLiteral("workspace")));

    engine.answer(QStringLiteral("status"), readyStatus());
    // Return in the field saves like the button. Saving trims the path, so " relative/place"
    // becomes "relative/place" in the defaults and in the field.
    QTest::keyClick(view->workspaceRow().field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(model->savedAt()); }));
    EXPECT_EQ(defaults->value(QStringLiteral("workspace")),
              QJsonValue(QStringLiteral("relative/place")));
    EXPECT_EQ(view->workspaceRow().field->text(), QStringLiteral("relative/place"));
}

// The panel opens where the path in the field is, not where the application was started.
TEST_F(SettingsViewTest, TheOpenPanelStartsAtTheCurrentPathOrTheNearestFolderAboveIt) {
    QTemporaryDir folders;
    // The root is resolved first, so the expected folders contain no link even where the temporary
    // folder is reached through one.
    const QString root = QDir(folders.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/ws/inner")));
    struct Case {
        QString workspace;
        QString executable;
        QString workspaceStart;
        QString executableStart;
    };
    // In the first case the workspace exists and is its own start, while the program is missing
    // and gives its folder, /ws. In the second, /ws/not/made/yet climbs to /ws and
    // /gone/bin/program climbs to the root. A relative or an empty path has no folder to climb
    // from and gives the home folder.
    const QList<Case> cases{
        {root + QStringLiteral("/ws/inner"), root + QStringLiteral("/ws/program"),
         root + QStringLiteral("/ws/inner"), root + QStringLiteral("/ws")},
        {root + QStringLiteral("/ws/not/made/yet"), root + QStringLiteral("/gone/bin/program"),
         root + QStringLiteral("/ws"), root},
        {QStringLiteral("relative/place"), QString(), QDir::homePath(), QDir::homePath()},
    };
    for (const Case& c : cases) {
        model->setWorkspace(c.workspace);
        model->setExecutable(c.executable);
        // Cleared so that each case compares only its own two clicks, workspace first.
        starts.clear();
        view->workspaceRow().choose->click();
        view->executableRow().choose->click();
        EXPECT_EQ(starts, (QStringList{c.workspaceStart, c.executableStart}))
            << c.workspace.toStdString();
    }
}

TEST_F(SettingsViewTest, TheOpenAtLoginSwitchWritesTheLoginItemAtOnce) {
    EXPECT_TRUE(view->loginSwitch()->isChecked());
    // The desktop is scripted as enabled before the change and not registered after it, so turning
    // the switch off has something to undo.
    service->before = Status::enabled;
    service->after = Status::notRegistered;
    QTest::mouseClick(view->loginSwitch(), Qt::LeftButton);
    EXPECT_FALSE(loginItem.enabled());
    EXPECT_FALSE(view->loginSwitch()->isChecked());
    // One unregister call and nothing else: the change reaches the desktop without Save.
    EXPECT_EQ(service->calls, QStringList{QStringLiteral("unregister")});
    EXPECT_EQ(view->loginSwitch()->accessibleName(), QStringLiteral("Open at login"));
}

TEST_F(SettingsViewTest, TheUsageDataLoadEndsWithTheWindow) {
    engine.answer(QStringLiteral("analytics"), QJsonObject{{QStringLiteral("on"), true}});
    // The load started when the view opened has already timed out. The next show starts another,
    // whose reply is held back until the view is hidden again.
    engine.hold(QStringLiteral("analytics"));
    view->hide();
    view->show();
    view->hide();
    engine.release();
    // Gives the late reply its chance to arrive, since without this the check below would pass
    // before anything could go wrong.
    settle();
    EXPECT_EQ(model->analyticsOn(), std::nullopt);
}

// The settings file cannot be written: a file has taken its folder's name. Every change says
// so where it was made, and nothing says "Saved".
TEST_F(SettingsViewTest, SettingsThatCannotBeSavedSaySo) {
    QTemporaryDir scratch;
    // The model and the login item share this file, so a change through either of them cannot be
    // stored.
    const auto file = unwritableDefaults(scratch);
    Model unsaved(
        file, engine.transport(), [] { return QStringList{QStringLiteral("en")}; }, {}, clock);
    LoginItem login(file, AppLog{home.filePath(QStringLiteral("app.log"))}, service);
    SettingsView settings(unsaved, login,
                          [](QWidget*, bool, const QString&) { return std::nullopt; });
    settings.show();
    const QString notSaved = QStringLiteral(
        "Your changes could not be saved, so they last only until Project Tarnwick quits. Check "
        "that your settings folder can be written.");

    engine.answer(QStringLiteral("status"), readyStatus());
    QTest::mouseClick(settings.saveButton(), Qt::LeftButton);
    // The connection itself succeeds. What has to be told is only that the settings were not
    // stored, so the status shows that text in place of the saved time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unsaved.connected(); }));
    settle();
    SettingsStatus* status = settings.status();
    EXPECT_TRUE(status->unsavedRow()->isVisible());
    EXPECT_EQ(status->unsavedText()->text(), notSaved);
    EXPECT_FALSE(status->savedText()->isVisible());
    unsaved.setLanguage(AppLanguage::russian);
    EXPECT_EQ(status->unsavedText()->text(), russian(notSaved));
    // Guards the comparison above: with a missing translation that gave back the key, both sides
    // would be the same English text.
    EXPECT_NE(russian(notSaved), notSaved);
    // Back to English, because the caption is looked for below by its English words.
    unsaved.setLanguage(AppLanguage::english);

    // The switch goes back to the choice that holds, and its caption says why.
    ASSERT_TRUE(settings.loginSwitch()->isChecked());
    QTest::mouseClick(settings.loginSwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings.loginSwitch()->isChecked());
    // The desktop was not asked at all, so its registration still matches the choice that holds.
    EXPECT_TRUE(service->calls.isEmpty());
    const WrappingLabel* caption = nullptr;
    for (const WrappingLabel* label : settings.findChildren<WrappingLabel*>())
        if (label->text().startsWith(QStringLiteral("Open at login was not changed")))
            caption = label;
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), toneColor(Tone::negative));
}

TEST_F(SettingsViewTest, TheWindowIsSixHundredPointsWide) {
    EXPECT_EQ(view->width(), 600);
    // The name carries the row's title as well, so a screen reader can tell this button from the
    // one in the workspace row.
    EXPECT_EQ(view->executableRow().choose->accessibleName(), QStringLiteral("Choose: Program"));
    EXPECT_EQ(view->workspaceRow().field->placeholderText(),
              QStringLiteral("the folder `full init` created"));
}

// The settings window over a model that runs the engine test double.
class SettingsDoubleTest : public testing::Test {
protected:
    // The view is shown here, once every member has been built.
    SettingsDoubleTest() { view.show(); }

    // Presses Save and waits for its last step, the dashboard's state.
    bool save() {
        // The click has to mark the model as connecting before it returns; otherwise the wait
        // could end at once on the state left by an earlier save. Both conditions are needed,
        // because the dashboard is still being checked after the connection is made. Returns false
        // if that takes longer than a minute.
        QTest::mouseClick(view.saveButton(), Qt::LeftButton);
        const bool done = QTest::qWaitFor(
            [this] {
                return !model->connecting() && !std::holds_alternative<DashboardMode::Checking>(
                                                   model->dashboardMode().value);
            },
            60000);
        settle();
        return done;
    }

    // What a person reads of the failure under the Save button.
    QString failureShown() const { return view.status()->failureText()->spokenText(); }

    QTemporaryDir workspace;
    QTemporaryDir home;
    std::unique_ptr<Model> model = modelOnTheDouble(workspace.path());
    LoginItem loginItem{std::make_shared<MemoryDefaults>(),
                        AppLog{home.filePath(QStringLiteral("app.log"))},
                        std::make_shared<FakeLoginItemService>()};
    // Declared last, because it is built from the model and the login item and has to be destroyed
    // before them.
    SettingsView view{*model, loginItem,
                      [](QWidget*, bool, const QString&) { return std::nullopt; }};
};

TEST_F(SettingsDoubleTest, AFolderThatIsNoWorkspaceIsNamedUnderSave) {
    // The first save connects with the good workspace, so the second one can show that the
    // connected line goes away again.
    ASSERT_TRUE(save());
    ASSERT_TRUE(view.status()->connectedRow()->isVisible());
    QLineEdit* field = view.workspaceRow().field;
    field->setFocus();
    // Selects the old path, so the typed text replaces it instead of being added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // A path inside the workspace that nobody has created, so the engine is there but the folder
    // is not.
    QTest::keyClicks(field, workspace.filePath(QStringLiteral("not-made-yet")));
    ASSERT_TRUE(save());

    EXPECT_EQ(model->failure(), (Failure{QStringLiteral("unknown-workspace"), std::nullopt}));
    EXPECT_FALSE(view.status()->connectedRow()->isVisible());
    ASSERT_TRUE(view.status()->failureRow()->isVisible());
    // Shown as a warning, the tone that a missing engine gets too, and not as negative like a
    // timeout.
    EXPECT_EQ(view.status()->failureColor(), toneColor(Tone::warning));
    EXPECT_TRUE(failureShown().startsWith(
        QStringLiteral("This folder is not a Tarnwick workspace yet. Create it with ")))
        << failureShown().toStdString();
}

} // namespace tarnwick
