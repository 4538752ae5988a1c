#include "EngineDouble.h"
#include "FakePhraseStore.h"
#include "ScreenProbe.h"

#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/SecureField.h"
#include "TarnwickApp/Secret/SecretPromptView.h"
#include "TarnwickApp/Settings/PhraseSettings.h"
#include "TarnwickCore/Secrets/KeychainPhraseStore.h"
#include "TarnwickPlatform/SecretServiceKeychain.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

const QString keyringCaption = QStringLiteral(
    "Every genuine secret prompt shows this phrase. It is kept in your desktop's keyring.");
const QString ruleText = QStringLiteral("A phrase is 3 to 64 characters on one line.");
const QString lockedCaption =
    QStringLiteral("Your keyring is locked. Saving your phrase asks your desktop to unlock it.");
const QString phrase = QStringLiteral("heron over the mill pond");

// The desktop's real keyring, with the phrase kept under a service name of this test's own, so
// tests that run at the same time never see each other's phrase.
class SeparateKeychain final : public Keychain {
public:
    Match copyMatching(const QVariantMap& query) override { return real_.copyMatching(own(query)); }
    std::int32_t update(const QVariantMap& query, const QVariantMap& changes) override {
        return real_.update(own(query), changes);
    }
    std::int32_t add(const QVariantMap& attributes) override { return real_.add(own(attributes)); }

private:
    QVariantMap own(QVariantMap query) const {
        query.insert(KeychainKey::service, service_);
        return query;
    }

    SecretServiceKeychain real_;
    QString service_ =
        QStringLiteral("org.tarnwick.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

// A keyring that waits on its unlock prompt until the test lets it answer: nothing stored.
class LockedStore final : public PhraseStore {
public:
    std::optional<QString> read() override {
        std::unique_lock hold(lock_);
        // Bounded, so a read made on the main thread fails the test instead of hanging it.
        timedOut_ = !unlocked_.wait_for(hold, std::chrono::seconds(5), [this] { return open_; });
        ++reads_;
        return std::nullopt;
    }
    void write(const QString&) override {}

    void unlock() {
        const std::lock_guard hold(lock_);
        open_ = true;
        unlocked_.notify_all();
    }
    bool timedOut() {
        const std::lock_guard hold(lock_);
        return timedOut_;
    }
    int reads() {
        const std::lock_guard hold(lock_);
        return reads_;
    }

private:
    std::mutex lock_;
    std::condition_variable unlocked_;
    bool open_ = false;
    bool timedOut_ = false;
    int reads_ = 0;
};

// A keyring whose write waits on the desktop's unlock prompt until the test answers it.
class PromptingStore final : public PhraseStore {
public:
    std::optional<QString> read() override {
        const std::lock_guard hold(lock_);
        return stored_;
    }
    void write(const QString& phrase) override {
        std::unique_lock hold(lock_);
        // Bounded, so a test that never answers fails instead of hanging.
        answered_.wait_for(hold, std::chrono::seconds(20), [this] { return open_; });
        stored_ = phrase;
        ++writes_;
    }

    void answer() {
        const std::lock_guard hold(lock_);
        open_ = true;
        answered_.notify_all();
    }
    int writes() {
        const std::lock_guard hold(lock_);
        return writes_;
    }

private:
    std::mutex lock_;
    std::condition_variable answered_;
    bool open_ = false;
    std::optional<QString> stored_;
    int writes_ = 0;
};

// The phrase section over a model whose secret calls reach the engine test double.
class SettingsPhraseTest : public testing::Test {
protected:
    void build(std::shared_ptr<PhraseStore> store) {
        section.reset();
        secret.reset();
        const QJsonObject stored{
            {QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
            {QStringLiteral("workspace"), workspace.path()}};
        model = std::make_unique<Model>(
            std::make_shared<MemoryDefaults>(stored), std::nullopt,
            [] { return QStringList{QStringLiteral("en")}; }, std::move(store), Clock::steady(),
            [] { return std::optional(QStringLiteral(TARNWICK_TEST_ENGINE)); });
        section = std::make_unique<PhraseSettings>(*model);
        section->show();
    }

    // A read of the store that is still on its way ends with the test, not after it.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // Waits for what the section shows once its read of the store came back.
    void waitFor(const std::function<bool()>& shown) { ASSERT_TRUE(QTest::qWaitFor(shown, 10000)); }

    void save(const QString& typed) {
        section->field()->wipe();
        QTest::keyClicks(section->field(), typed);
        QTest::mouseClick(section->saveButton(), Qt::LeftButton);
        // The phrase is written on a worker thread, and the store read once more after it.
        waitFor([this] { return !model->phraseSaving(); });
    }

    QString caption() const { return section->caption()->text(); }
    bool formShown() const {
        return section->form()->isVisible() && section->caption()->isVisible() &&
               !section->notice()->isVisible();
    }

    // Every text a person can read in the section, the field's own included.
    QStringList texts() const {
        QStringList shown{section->field()->text(), section->field()->placeholderText()};
        for (const WrappingLabel* label : section->findChildren<WrappingLabel*>())
            shown << label->text();
        return shown;
    }

    bool inTestSession() const { return qEnvironmentVariableIsSet("TARNWICK_TEST_KEYRING"); }

    QTemporaryDir workspace;
    std::unique_ptr<Model> model;
    std::unique_ptr<PhraseSettings> section;
    std::unique_ptr<SecretPromptView> secret;
};

} // namespace

TEST_F(SettingsPhraseTest, ALockedKeyringNeverHoldsUpTheWindow) {
    auto store = std::make_shared<LockedStore>();
    build(store);
    bool answered = false;
    QTimer::singleShot(0, section.get(), [&answered] { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 1000));
    EXPECT_TRUE(formShown());

    store->unlock();
    waitFor([&store] { return store->reads() == 1; });
    EXPECT_FALSE(store->timedOut());
    EXPECT_TRUE(formShown());
}

TEST_F(SettingsPhraseTest, AStoreThatCannotBeUsedShowsOnlyTheNotice) {
    auto store = std::make_shared<FakePhraseStore>();
    store->error = PhraseStoreError::unavailable();
    build(store);
    waitFor([this] { return section->notice()->isVisible(); });
    EXPECT_TRUE(section->title()->isVisible());
    EXPECT_EQ(section->title()->text(), QStringLiteral("Secret prompt phrase"));
    EXPECT_FALSE(section->form()->isVisible());
    EXPECT_FALSE(section->caption()->isVisible());
}

// No phrase and a stored phrase look alike, and the stored phrase is never shown.
TEST_F(SettingsPhraseTest, TheRealKeyringWithAndWithoutAPhrase) {
    if (!inTestSession())
        GTEST_SKIP() << "run through scripts/in-test-session";
    auto store = std::make_shared<KeychainPhraseStore>(std::make_shared<SeparateKeychain>());
    build(store);
    waitFor([this] { return model->phraseStage() == SecretPromptStage::needsPhrase(); });
    EXPECT_TRUE(formShown());
    EXPECT_EQ(caption(), keyringCaption);

    store->write(phrase);
    section->hide();
    section->show();
    waitFor([this] { return model->phraseStage() == SecretPromptStage::prompt(phrase); });
    EXPECT_TRUE(formShown());
    EXPECT_EQ(caption(), keyringCaption);
    for (const QString& text : texts())
        EXPECT_FALSE(text.contains(QStringLiteral("heron"))) << text.toStdString();
}

TEST_F(SettingsPhraseTest, ARefusedPhraseKeepsTheTypedTextAndAGoodOneClearsIt) {
    auto store = std::make_shared<FakePhraseStore>();
    build(store);
    save(QStringLiteral("ab"));
    waitFor([this] { return caption() == ruleText; });
    EXPECT_EQ(section->field()->text(), QStringLiteral("ab"));
    EXPECT_TRUE(store->writes.isEmpty());
    // The rule under the field is the field's description, for a screen reader to say.
    EXPECT_EQ(section->field()->accessibleDescription(), ruleText);

    // Return in the field saves the phrase, as its button does.
    section->field()->wipe();
    QTest::keyClicks(section->field(), QStringLiteral("  ") + phrase + QStringLiteral(" "));
    QTest::keyClick(section->field(), Qt::Key_Return);
    waitFor([this] { return !model->phraseSaving(); });
    waitFor([this] { return section->field()->text().isEmpty(); });
    EXPECT_EQ(caption(), keyringCaption);
    EXPECT_TRUE(section->field()->accessibleDescription().isEmpty());
    EXPECT_EQ(store->writes, QStringList{phrase});
    EXPECT_EQ(model->secretStage(), SecretPromptStage::prompt(phrase));
}

// A store that fails to write shows the rule first; when it cannot be read either, the notice.
TEST_F(SettingsPhraseTest, AStoreThatFailsToWriteEndsInTheNotice) {
    auto store = std::make_shared<FakePhraseStore>();
    build(store);
    waitFor([this] { return formShown(); });
    store->error = PhraseStoreError::failed(-1);
    save(phrase);
    waitFor([this] { return section->notice()->isVisible(); });
    EXPECT_FALSE(section->form()->isVisible());
    EXPECT_EQ(model->secretStage(), SecretPromptStage::unavailable());
}

// Locked, the section says so; a save that the person started may unlock it, and a dismissed
// unlock prompt refuses nothing.
TEST_F(SettingsPhraseTest, ALockedKeyringSaysSoAndASaveMayUnlockIt) {
    auto store = std::make_shared<FakePhraseStore>();
    store->error = PhraseStoreError::locked();
    build(store);
    waitFor([this] { return caption() == lockedCaption; });
    EXPECT_TRUE(formShown());
    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(caption(), QStringLiteral("Ваша связка ключей заблокирована. При сохранении фразы "
                                        "рабочий стол попросит её разблокировать."));
    model->setLanguage(AppLanguage::english);

    save(phrase);
    EXPECT_EQ(caption(), lockedCaption);
    EXPECT_EQ(model->secretStage(), SecretPromptStage::locked());

    store->error.reset();
    QTest::mouseClick(section->saveButton(), Qt::LeftButton);
    waitFor([this] { return !model->phraseSaving(); });
    EXPECT_EQ(caption(), keyringCaption);
    EXPECT_TRUE(section->field()->accessibleDescription().isEmpty());
    EXPECT_EQ(store->writes, QStringList{phrase});
}

TEST_F(SettingsPhraseTest, ASecondClickWhileTheFirstSaveRunsRefusesNothing) {
    auto store = std::make_shared<PromptingStore>();
    build(store);
    waitFor([this] { return formShown(); });
    QTest::keyClicks(section->field(), phrase);
    QTest::mouseClick(section->saveButton(), Qt::LeftButton);
    QTest::mouseClick(section->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(model->phraseSaving());
    EXPECT_EQ(caption(), keyringCaption);

    store->answer();
    waitFor([this] { return !model->phraseSaving(); });
    EXPECT_EQ(caption(), keyringCaption);
    EXPECT_EQ(store->writes(), 1);
    EXPECT_TRUE(section->field()->text().isEmpty());
}

TEST_F(SettingsPhraseTest, ClosingTheWindowForgetsAnUnsavedPhrase) {
    auto store = std::make_shared<FakePhraseStore>();
    build(store);
    save(QStringLiteral("ab"));
    ASSERT_EQ(caption(), ruleText);
    section->hide();
    section->show();
    EXPECT_TRUE(section->field()->text().isEmpty());
    EXPECT_EQ(caption(), keyringCaption);
}

TEST_F(SettingsPhraseTest, AGoodPhraseTurnsAnOpenSecretWindowToItsRequest) {
    auto store = std::make_shared<FakePhraseStore>();
    build(store);
    QJsonObject request{
        {QStringLiteral("requestId"), QStringLiteral("sreq_settings")},
        {QStringLiteral("agent"), QStringLiteral("deployer")},
        {QStringLiteral("project"), QStringLiteral("shop")},
        {QStringLiteral("slot"), QJsonObject{{QStringLiteral("env"), QStringLiteral("prod")},
                                             {QStringLiteral("name"), QStringLiteral("API_KEY")}}},
        {QStringLiteral("reason"), QStringLiteral("deploy the shop")},
        {QStringLiteral("deadline"), QStringLiteral("2026-01-01T00:00:00Z")}};
    ASSERT_TRUE(writeDoubleState(workspace.path(), QStringLiteral("secret"),
                                 {{QStringLiteral("requests"), QJsonArray{request}}}));
    QCoro::waitFor(model->readSecretRequests());
    secret = std::make_unique<SecretPromptView>(*model);
    secret->show();
    const ScreenProbe window(secret.get());
    ASSERT_TRUE(window.shows(QStringLiteral("phraseSetup")));

    save(phrase);
    waitFor([&window] { return window.shows(QStringLiteral("requestForm")); });
    EXPECT_FALSE(window.shows(QStringLiteral("phraseSetup")));
    EXPECT_TRUE(section->field()->text().isEmpty());
}

} // namespace tarnwick
