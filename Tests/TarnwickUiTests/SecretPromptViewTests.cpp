#include "EngineDouble.h"
#include "FakePhraseStore.h"
#include "MemoryScan.h"
#include "ScreenProbe.h"
#include "Support/VirtualServer.h"
#include "VirtualClock.h"

#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Secret/SecretPromptView.h"
#include "TarnwickApp/Secret/UnsharedWindow.h"
#include "TarnwickApp/Shell/AppContext.h"
#include "TarnwickApp/Shell/Scenes.h"
#include "TarnwickApp/Shell/WindowRegistry.h"
#include "TarnwickCore/Secrets/KeychainPhraseStore.h"
#include "TarnwickCore/Secrets/Wipe.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

#include <cstdio>

namespace tarnwick {
namespace {

using testing::ElementsAre;

const QString requestA = QStringLiteral("sreq_a");
const QString requestB = QStringLiteral("sreq_b");
const QString typedKey = QStringLiteral("sk-live-7Qx93");

QJsonObject requestObject(const QString& id, const QString& agent, const QJsonObject& extra = {}) {
    QJsonObject request{
        {QStringLiteral("requestId"), id},
        {QStringLiteral("agent"), agent},
        {QStringLiteral("project"), QStringLiteral("shop")},
        {QStringLiteral("slot"), QJsonObject{{QStringLiteral("env"), QStringLiteral("prod")},
                                             {QStringLiteral("name"), QStringLiteral("API_KEY")}}},
        {QStringLiteral("reason"), QStringLiteral("deploy the shop")},
        {QStringLiteral("deadline"), QStringLiteral("2026-01-01T00:00:00Z")}};
    for (auto field = extra.begin(); field != extra.end(); ++field)
        request.insert(field.key(), field.value());
    return request;
}

const QStringList panels{QStringLiteral("unavailable"), QStringLiteral("locked"),
                         QStringLiteral("phraseSetup"), QStringLiteral("requestForm"),
                         QStringLiteral("empty")};

// The secret window on the engine test double, which it reaches as the trusted engine.
class SecretWindowTest : public testing::Test {
protected:
    SecretWindowTest() {
        memory->stored = QStringLiteral("blue sky");
        build(memory);
    }

    void build(std::shared_ptr<PhraseStore> store) {
        view.reset();
        const QJsonObject stored{
            {QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
            {QStringLiteral("workspace"), workspace.path()}};
        model = std::make_unique<Model>(
            std::make_shared<MemoryDefaults>(stored), std::nullopt,
            [] { return QStringList{QStringLiteral("en")}; }, std::move(store), clock,
            [] { return std::optional(QStringLiteral(TARNWICK_TEST_ENGINE)); });
        view = std::make_unique<SecretPromptView>(*model);
    }

    // What the engine lists from now on.
    void list(const QList<QJsonObject>& requests) {
        QJsonArray array;
        for (const QJsonObject& request : requests)
            array.append(request);
        ASSERT_TRUE(writeDoubleState(workspace.path(), QStringLiteral("secret"),
                                     {{QStringLiteral("requests"), array}}));
    }
    // One pass of the secret watch.
    void pass() { QCoro::waitFor(model->readSecretRequests()); }
    void open() {
        view->show();
        settle();
    }

    QLineEdit* field(const char* name = "key") const {
        return probe().find<QLineEdit>(QString::fromLatin1(name));
    }
    void type(const QString& text, const char* name = "key") {
        field(name)->setFocus();
        QTest::keyClicks(field(name), text);
    }
    void paste(const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        field()->setFocus();
        QTest::keySequence(field(), QKeySequence::Paste);
    }
    void press(const char* name) {
        QWidget* button = probe().find(QString::fromLatin1(name));
        ASSERT_TRUE(button && button->isVisibleTo(view.get()) && button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        // A phrase is written on a worker thread.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->phraseSaving(); }, 20000));
    }
    // Waits until the answer on its way has come back.
    void awaitAnswer() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->secretBusy(); }, 20000));
        settle();
    }

    ScreenProbe probe() const { return ScreenProbe(view.get()); }
    QString shownPanel() const {
        QStringList shown;
        for (const QString& panel : panels) {
            if (probe().shows(panel))
                shown.append(panel);
        }
        return shown.join(QLatin1Char('+'));
    }
    // The answers the engine received, as "op requestId".
    QStringList answers() const {
        QFile file(workspace.filePath(QStringLiteral("double/secret.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList result;
        const QJsonArray received = QJsonDocument::fromJson(file.readAll())
                                        .object()
                                        .value(QStringLiteral("answers"))
                                        .toArray();
        for (const QJsonValue& answer : received)
            result.append(answer[QStringLiteral("op")].toString() + QLatin1Char(' ') +
                          answer[QStringLiteral("requestId")].toString());
        return result;
    }
    // Every text the window holds, shown or not.
    QStringList widgetTexts() const {
        QStringList texts;
        for (const WrappingLabel* label : view->findChildren<WrappingLabel*>())
            texts.append(label->text());
        for (const QLineEdit* edit : view->findChildren<QLineEdit*>())
            texts.append(edit->text());
        return texts;
    }

    QTemporaryDir workspace;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakePhraseStore> memory = std::make_shared<FakePhraseStore>();
    std::unique_ptr<Model> model;
    std::unique_ptr<SecretPromptView> view;
};

// Whether any file under `folder` holds `text`.
bool anyFileHolds(const QString& folder, const QString& text) {
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

TEST_F(SecretWindowTest, TheStageDecidesWhatTheWindowShows) {
    struct Case {
        const char* what;
        std::optional<QString> stored;
        std::optional<PhraseStoreError> error;
        QList<QJsonObject> listed;
        QString panel;
    };
    const Case cases[] = {
        {"store unusable",
         QStringLiteral("blue sky"),
         PhraseStoreError::unavailable(),
         {requestObject(requestA, QStringLiteral("builder"))},
         QStringLiteral("unavailable")},
        {"keyring locked",
         QStringLiteral("blue sky"),
         PhraseStoreError::locked(),
         {requestObject(requestA, QStringLiteral("builder"))},
         QStringLiteral("locked")},
        {"no phrase",
         std::nullopt,
         {},
         {requestObject(requestA, QStringLiteral("builder"))},
         QStringLiteral("phraseSetup")},
        {"phrase too short",
         QStringLiteral("ab"),
         {},
         {requestObject(requestA, QStringLiteral("builder"))},
         QStringLiteral("phraseSetup")},
        {"a request",
         QStringLiteral("blue sky"),
         {},
         {requestObject(requestA, QStringLiteral("builder"))},
         QStringLiteral("requestForm")},
        {"nothing waiting", QStringLiteral("blue sky"), {}, {}, QStringLiteral("empty")},
    };
    open();
    EXPECT_TRUE(UnsharedWindow::wished(view.get()));
    for (const Case& c : cases) {
        memory->stored = c.stored;
        memory->error = c.error;
        list(c.listed);
        pass();
        // The window stays open for every stage; a withdrawn request would close it.
        view->show();
        settle();
        EXPECT_EQ(shownPanel(), c.panel) << c.what;
    }
}

TEST_F(SecretWindowTest, AnUnusableStoreShowsOnlyTheNotice) {
    list({requestObject(requestA, QStringLiteral("builder"))});
    memory->error = PhraseStoreError::unavailable();
    pass();
    open();
    EXPECT_EQ(shownPanel(), QStringLiteral("unavailable"));
    EXPECT_THAT(probe().buttons(), testing::IsEmpty());
    for (const QLineEdit* edit : view->findChildren<QLineEdit*>())
        EXPECT_FALSE(edit->isVisibleTo(view.get()));
    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("unavailable sreq_a")));
}

// The request waits while the keyring is locked, and the window says why, in either language.
TEST_F(SecretWindowTest, ALockedKeyringSaysSoAndKeepsTheRequest) {
    list({requestObject(requestA, QStringLiteral("builder"))});
    memory->error = PhraseStoreError::locked();
    pass();
    open();
    EXPECT_EQ(shownPanel(), QStringLiteral("locked"));
    EXPECT_THAT(probe().buttons(), testing::IsEmpty());
    EXPECT_TRUE(probe()
                    .text(QStringLiteral("locked"))
                    .startsWith(QStringLiteral("Your keyring is locked, so this window cannot "
                                               "show your phrase")));
    model->setLanguage(AppLanguage::russian);
    EXPECT_TRUE(probe()
                    .text(QStringLiteral("locked"))
                    .startsWith(QStringLiteral("Ваша связка ключей заблокирована")));
    EXPECT_THAT(answers(), testing::IsEmpty());
    EXPECT_EQ(model->secretRequests().size(), 1);

    // Unlocked, the next pass shows the request.
    memory->error.reset();
    pass();
    settle();
    EXPECT_EQ(shownPanel(), QStringLiteral("requestForm"));
}

// Once the answer went out and the window closed, no copy of the key is left in this process's
// memory, freed memory included, as a core dump would show it.
TEST_F(SecretWindowTest, AnAnsweredKeyLeavesNoCopyInMemory) {
    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    open();
    const MadeUpKey key(QRandomGenerator::global()->generate64());
    {
        QString typed = key.text();
        field()->setFocus();
        // All at once, as a paste puts it in.
        field()->insert(typed);
        wipe(typed);
    }
    ASSERT_TRUE(key.inMemory()) << "the field holds it";
    press("save");
    awaitAnswer();
    view->close();
    settle();
    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("store sreq_a")));
    EXPECT_FALSE(key.inMemory());
}

TEST_F(SecretWindowTest, NothingWaitingOffersClose) {
    list({});
    pass();
    open();
    EXPECT_EQ(shownPanel(), QStringLiteral("empty"));
    EXPECT_EQ(probe().buttons(), QStringList{QStringLiteral("Close")});
    press("close");
    EXPECT_FALSE(view->isVisible());
}

TEST_F(SecretWindowTest, TheRequestFormShowsTheRequestAndThePhrase) {
    struct Case {
        const char* what;
        QJsonObject extra;
        bool provider;
        std::optional<QString> warning;
        QString button;
    };
    const QString replaceWarning =
        QStringLiteral("This slot already holds a value, last changed %1. Saving replaces it; the "
                       "old value is archived.");
    const Case cases[] = {
        {"with a provider",
         {{QStringLiteral("provider"), QStringLiteral("stripe")}},
         true,
         std::nullopt,
         QStringLiteral("Save")},
        {"replacing, date unknown",
         {{QStringLiteral("replaces"), true}},
         false,
         replaceWarning.arg(QStringLiteral("?")),
         QStringLiteral("Replace")},
        {"replacing, date known",
         {{QStringLiteral("replaces"), true},
          {QStringLiteral("lastChange"), QStringLiteral("3 May")}},
         false,
         replaceWarning.arg(QStringLiteral("3 May")),
         QStringLiteral("Replace")},
    };
    open();
    for (const Case& c : cases) {
        list({requestObject(QStringLiteral("sreq_") +
                                QString::fromLatin1(c.what).remove(QLatin1Char(' ')),
                            QStringLiteral("<i>builder</i>"), c.extra)});
        pass();
        view->show();
        settle();
        ASSERT_EQ(shownPanel(), QStringLiteral("requestForm")) << c.what;
        EXPECT_EQ(probe().text(QStringLiteral("heading")),
                  QStringLiteral("<i>builder</i> asks for a key"))
            << c.what;
        EXPECT_EQ(probe().text(QStringLiteral("project")), QStringLiteral("shop")) << c.what;
        EXPECT_EQ(probe().text(QStringLiteral("slot")), QStringLiteral("prod / API_KEY")) << c.what;
        EXPECT_EQ(probe().text(QStringLiteral("why")), QStringLiteral("“deploy the shop”"))
            << c.what;
        EXPECT_EQ(probe().shows(QStringLiteral("provider")), c.provider) << c.what;
        EXPECT_EQ(probe().shows(QStringLiteral("replaceWarning")), c.warning.has_value()) << c.what;
        if (c.warning) {
            EXPECT_EQ(probe().text(QStringLiteral("replaceWarning")), *c.warning) << c.what;
        }
        EXPECT_EQ(probe().buttons(), (QStringList{QStringLiteral("Cancel"), c.button})) << c.what;
        EXPECT_EQ(probe().text(QStringLiteral("phraseLine")),
                  QStringLiteral("Your phrase: “blue sky”"))
            << c.what;
    }
    EXPECT_EQ(probe().find(QStringLiteral("warning"))->accessibleName(),
              QStringLiteral("Your phrase is shown on screen. If this window does not show your "
                             "phrase, it is not Tarnwick. Cancel it."));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(probe().find(QStringLiteral("phraseLine")))
                    ->state()
                    .invisible);
    EXPECT_EQ(field()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field()->accessibleName(), QStringLiteral("Paste the key"));

    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(probe().buttons(),
              (QStringList{QStringLiteral("Отмена"), QStringLiteral("Заменить")}));
    EXPECT_EQ(probe().text(QStringLiteral("phraseLine")), QStringLiteral("Ваша фраза: «blue sky»"));
}

TEST_F(SecretWindowTest, AnsweringTheFirstOfTwoShowsTheSecondWithAnEmptyField) {
    list({requestObject(requestA, QStringLiteral("builder")),
          requestObject(requestB, QStringLiteral("deployer"))});
    pass();
    open();
    type(typedKey);
    EXPECT_TRUE(probe().enabled(QStringLiteral("save")));
    press("save");
    // The field is emptied before the key goes out, and the buttons wait for the answer.
    EXPECT_EQ(field()->text(), QString());
    EXPECT_FALSE(probe().enabled(QStringLiteral("save")));
    EXPECT_FALSE(probe().enabled(QStringLiteral("cancel")));
    awaitAnswer();

    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(probe().text(QStringLiteral("heading")), QStringLiteral("deployer asks for a key"));
    EXPECT_EQ(field()->text(), QString());
    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("store sreq_a")));
    EXPECT_EQ(model->secretFailure(), std::nullopt);

    // Once sent, the key is nowhere: not in the window, not behind undo, not in a file.
    QTest::keySequence(field(), QKeySequence::Undo);
    for (const QString& text : widgetTexts())
        EXPECT_FALSE(text.contains(typedKey)) << text.toStdString();
    EXPECT_FALSE(anyFileHolds(workspace.path(), typedKey));
}

TEST_F(SecretWindowTest, AKeyTheSlotAlreadyHoldsIsDeclinedAndTheRequestStays) {
    list({requestObject(requestA, QStringLiteral("builder")),
          requestObject(requestB, QStringLiteral("deployer"))});
    pass();
    open();
    type(typedKey);
    press("save");
    awaitAnswer();
    type(typedKey);
    press("save");
    awaitAnswer();
    EXPECT_EQ(model->secretFailure(), (Failure{QStringLiteral("value-unchanged"), std::nullopt}));
    const Banner* banner = view->findChild<Banner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisibleTo(view.get()));
    EXPECT_TRUE(banner->titleLabel()->spokenText().contains(
        QStringLiteral("This is the value the slot already holds. Nothing was saved.")));
    EXPECT_EQ(probe().text(QStringLiteral("heading")), QStringLiteral("deployer asks for a key"));
    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("store sreq_a")));
}

TEST_F(SecretWindowTest, AWithdrawnRequestClosesTheWindowAndClearsTheField) {
    list({requestObject(requestA, QStringLiteral("builder")),
          requestObject(requestB, QStringLiteral("deployer"))});
    pass();
    open();
    type(typedKey);
    // The next request starts with an empty field, in a window that stays open.
    list({requestObject(requestB, QStringLiteral("deployer"))});
    pass();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(probe().text(QStringLiteral("heading")), QStringLiteral("deployer asks for a key"));
    EXPECT_EQ(field()->text(), QString());

    type(typedKey);
    list({});
    pass();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(field()->text(), QString());

    // Opened again, the window says that nothing waits.
    open();
    EXPECT_EQ(shownPanel(), QStringLiteral("empty"));
}

TEST_F(SecretWindowTest, ClosingTheWindowForgetsWhatWasTyped) {
    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    open();
    type(typedKey);
    view->close();
    EXPECT_EQ(field()->text(), QString());
    open();
    EXPECT_EQ(field()->text(), QString());
    EXPECT_EQ(shownPanel(), QStringLiteral("requestForm"));
}

TEST_F(SecretWindowTest, OnlyAnInnerLineBreakIsRefused) {
    struct Case {
        const char* what;
        QString pasted;
        bool rule;
        bool save;
    };
    const Case cases[] = {
        {"inner line break", QStringLiteral("sk-1\nsk-2"), true, false},
        {"inner separator", QStringLiteral("sk-1\u2028sk-2"), true, false},
        {"trailing line break", QStringLiteral("sk-1\n"), false, true},
        {"only spaces", QStringLiteral("  \t"), false, false},
        {"one line", QStringLiteral(" sk 1 "), false, true},
    };
    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    open();
    for (const Case& c : cases) {
        field()->selectAll();
        paste(c.pasted);
        EXPECT_EQ(field()->text(), c.pasted) << c.what;
        EXPECT_EQ(probe().shows(QStringLiteral("lineRule")), c.rule) << c.what;
        EXPECT_EQ(probe().enabled(QStringLiteral("save")), c.save) << c.what;
    }
    EXPECT_EQ(probe().text(QStringLiteral("lineRule")),
              QStringLiteral("The key must be one line."));

    // A trailing line break goes out as typed; this engine refuses it.
    field()->selectAll();
    paste(QStringLiteral("sk-1\n"));
    press("save");
    awaitAnswer();
    auto* banner = view->findChild<Banner*>();
    ASSERT_TRUE(banner && banner->isVisibleTo(view.get()));
    EXPECT_EQ(banner->titleLabel()->spokenText(), QStringLiteral("The key must be one line."));
    EXPECT_EQ(shownPanel(), QStringLiteral("requestForm"));
    EXPECT_THAT(answers(), testing::IsEmpty());
}

TEST_F(SecretWindowTest, CancelDeclinesAndTheWindowCloses) {
    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    open();
    type(typedKey);
    press("cancel");
    EXPECT_EQ(field()->text(), QString());
    awaitAnswer();
    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("decline sreq_a")));
    EXPECT_FALSE(view->isVisible());
}

TEST_F(SecretWindowTest, ARefusedPhraseShowsTheRuleUntilAGoodOneIsSaved) {
    memory->stored.reset();
    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    open();
    ASSERT_EQ(shownPanel(), QStringLiteral("phraseSetup"));
    EXPECT_FALSE(probe().shows(QStringLiteral("phraseRule")));
    type(QStringLiteral("ab"), "phrase");
    press("savePhrase");
    EXPECT_TRUE(probe().shows(QStringLiteral("phraseRule")));
    EXPECT_EQ(field("phrase")->text(), QStringLiteral("ab"));

    // Closing forgets the refusal and the typed phrase.
    view->close();
    open();
    EXPECT_FALSE(probe().shows(QStringLiteral("phraseRule")));
    EXPECT_EQ(field("phrase")->text(), QString());

    // Return saves the phrase as the button does, and the key is typed next.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    type(QStringLiteral("  green sea "), "phrase");
    QTest::keyClick(field("phrase"), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->phraseSaving(); }, 20000));
    settle();
    EXPECT_EQ(shownPanel(), QStringLiteral("requestForm"));
    EXPECT_EQ(QApplication::focusWidget(), field());
    EXPECT_EQ(probe().text(QStringLiteral("phraseLine")),
              QStringLiteral("Your phrase: “green sea”"));
    EXPECT_EQ(memory->writes, QStringList{QStringLiteral("green sea")});
    EXPECT_EQ(field("phrase")->text(), QString());
}

TEST_F(SecretWindowTest, APhraseTheStoreCannotKeepTurnsToTheNotice) {
    memory->stored.reset();
    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    open();
    memory->error = PhraseStoreError::failed(-1);
    type(QStringLiteral("green sea"), "phrase");
    press("savePhrase");
    EXPECT_EQ(shownPanel(), QStringLiteral("unavailable"));
}

// The details above the field scroll with the wheel, not the keyboard: a key can be pasted as
// soon as the window opens.
TEST_F(SecretWindowTest, TheOpenedWindowTakesAPasteInTheKeyField) {
    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    open();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_EQ(QApplication::focusWidget(), field());
}

TEST_F(SecretWindowTest, ReturnInTheFieldSendsNothing) {
    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    open();
    type(typedKey);
    QTest::keyClick(field(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(model->secretBusy());
    EXPECT_EQ(field()->text(), typedKey);
    EXPECT_THAT(answers(), testing::IsEmpty());
}

// The secret window as the watch opens it through the shell, and as it closes itself.
TEST_F(SecretWindowTest, TheWatchOpensTheWindowAndTheLastAnswerClosesIt) {
    WindowRegistry registry(*model);
    AppContext context;
    context.model = model.get();
    context.windows = &registry;
    addScenes(registry, context);
    model->setOpenWindow([&registry](const QString& id) { registry.open(id); });

    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    settle();
    QWidget* window = registry.window(WindowRegistry::secret);
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_TRUE(UnsharedWindow::wished(window));
    auto* form = window->findChild<QWidget*>(QStringLiteral("requestForm"));
    ASSERT_TRUE(form && form->isVisible());

    auto* key = window->findChild<QLineEdit*>(QStringLiteral("key"));
    key->setFocus();
    QTest::keyClicks(key, typedKey);
    QTest::mouseClick(window->findChild<QWidget*>(QStringLiteral("save")), Qt::LeftButton);
    awaitAnswer();
    EXPECT_FALSE(window->isVisible());
    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("store sreq_a")));
}

// Runs the current test again in a throwaway session whose keyring holds nothing yet, and
// gives the folder that served as its home; the test session's own keyring is shared by
// tests that expect to find no phrase there.
std::optional<QString> rerunOnAPrivateKeyring(const QTemporaryDir& scratch) {
    const QDir folder(scratch.path());
    for (const char* sub : {"home", "data", "config", "runtime"})
        folder.mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(folder.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       folder.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       folder.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("TARNWICK_TEST_PRIVATE_KEYRING"), QStringLiteral("1"));
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QStringLiteral("dbus-run-session"),
        {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"),
         QStringLiteral("printf throwaway | gnome-keyring-daemon --unlock "
                        "--components=secrets >/dev/null 2>&1; exec \"$@\""),
         QStringLiteral("bash"), QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    const bool finished = child.waitForFinished(120000);
    const QString output = QString::fromUtf8(child.readAll());
    if (!finished || child.exitCode() != 0 ||
        !output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        return output;
    return std::nullopt;
}

TEST_F(SecretWindowTest, PhraseAndKeyOnTheRealKeyring) {
    if (!qEnvironmentVariableIsSet("TARNWICK_TEST_PRIVATE_KEYRING")) {
        QTemporaryDir scratch;
        ASSERT_TRUE(scratch.isValid());
        const std::optional<QString> failed = rerunOnAPrivateKeyring(scratch);
        EXPECT_EQ(failed, std::nullopt) << failed.value_or(QString()).toStdString();
        EXPECT_FALSE(anyFileHolds(scratch.path(), typedKey));
        return;
    }
    build(std::make_shared<KeychainPhraseStore>());
    list({requestObject(requestA, QStringLiteral("builder")),
          requestObject(requestB, QStringLiteral("deployer"))});
    pass();
    open();
    ASSERT_EQ(shownPanel(), QStringLiteral("phraseSetup"));
    type(QStringLiteral("ab"), "phrase");
    press("savePhrase");
    EXPECT_TRUE(probe().shows(QStringLiteral("phraseRule")));
    field("phrase")->selectAll();
    type(QStringLiteral(" blue sky "), "phrase");
    press("savePhrase");
    ASSERT_EQ(shownPanel(), QStringLiteral("requestForm"));
    EXPECT_EQ(probe().text(QStringLiteral("phraseLine")),
              QStringLiteral("Your phrase: “blue sky”"));
    EXPECT_EQ(KeychainPhraseStore().read(), QStringLiteral("blue sky"));

    type(typedKey);
    press("save");
    awaitAnswer();
    press("cancel");
    awaitAnswer();
    EXPECT_THAT(answers(),
                ElementsAre(QStringLiteral("store sreq_a"), QStringLiteral("decline sreq_b")));
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(anyFileHolds(workspace.path(), typedKey));
}

// Set in the programs that the test below starts on an X server of its own: the seed of the
// key that the clipboard's owner holds.
const char* const pasteSeed = "TARNWICK_PASTE_SEED_ON_X11";
const char* const ownsClipboard = "TARNWICK_OWNS_CLIPBOARD";

// Another program holding a key on the X11 clipboard, until it is ended.
TEST(ClipboardOwner, HoldsAKey) {
    if (!qEnvironmentVariableIsSet(ownsClipboard))
        GTEST_SKIP() << "started by the test below";
    // The clipboard shares the text's buffer, so the owner keeps it whole.
    QGuiApplication::clipboard()->setText(
        MadeUpKey(qEnvironmentVariable(pasteSeed).toULongLong()).text());
    std::printf("owned\n");
    std::fflush(stdout);
    QTest::qWait(120000);
}

// A key pasted from another program through the X11 clipboard leaves no copy in this
// process's memory once it was answered and its owner has gone, as a typed one does.
TEST_F(SecretWindowTest, APastedKeyLeavesNoCopyInMemory) {
    if (!qEnvironmentVariableIsSet(pasteSeed)) {
        const std::optional<RerunOnX11> rerun = rerunOnX11(
            QStringLiteral("SecretWindowTest.") +
                QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()),
            pasteSeed, QString::number(QRandomGenerator::global()->generate64()));
        if (!rerun)
            GTEST_SKIP() << "no X server to start";
        ASSERT_TRUE(rerun->finished) << rerun->output.toStdString();
        EXPECT_EQ(rerun->exitCode, 0) << rerun->output.toStdString();
        EXPECT_TRUE(rerun->output.contains("[  PASSED  ] 1 test")) << rerun->output.toStdString();
        return;
    }
    const MadeUpKey key(qEnvironmentVariable(pasteSeed).toULongLong());
    QProcess owner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ownsClipboard), QStringLiteral("1"));
    owner.setProcessEnvironment(environment);
    owner.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ClipboardOwner.HoldsAKey")});
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            owner.waitForReadyRead(100);
            said += owner.readAll();
            return said.contains("owned\n");
        },
        30000))
        << said.toStdString();
    list({requestObject(requestA, QStringLiteral("builder"))});
    pass();
    open();
    ASSERT_FALSE(key.inMemory());
    field()->setFocus();
    QTest::keySequence(field(), QKeySequence::Paste);
    ASSERT_TRUE(key.inMemory()) << "the field holds it";
    owner.kill();
    owner.waitForFinished();
    press("save");
    awaitAnswer();
    view->close();
    settle();
    EXPECT_THAT(answers(), ElementsAre(QStringLiteral("store sreq_a")));
    EXPECT_FALSE(key.inMemoryAsText());
}

} // namespace
} // namespace tarnwick
