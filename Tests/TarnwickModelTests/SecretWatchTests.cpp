#include "FakePhraseStore.h"
#include "ModelFixture.h"

#include "TarnwickCore/Secrets/PhraseStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <variant>

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

QJsonObject requestObject(const QString& id) {
    return {
        {QStringLiteral("requestId"), id},
        {QStringLiteral("agent"), QStringLiteral("builder")},
        {QStringLiteral("project"), QStringLiteral("shop")},
        {QStringLiteral("slot"), QJsonObject{{QStringLiteral("env"), QStringLiteral("prod")},
                                             {QStringLiteral("name"), QStringLiteral("API_KEY")}}},
        {QStringLiteral("reason"), QStringLiteral("deploy the shop")},
        {QStringLiteral("deadline"), QStringLiteral("2026-01-01T00:00:00Z")}};
}

QJsonObject listing(const QStringList& ids) {
    QJsonArray requests;
    for (const QString& id : ids)
        requests.append(requestObject(id));
    return {{QStringLiteral("requests"), requests}};
}

SecretRequest secretRequest(const QString& id) {
    return *SecretRequest::from(requestObject(id));
}

QStringList idsOf(const QList<SecretRequest>& requests) {
    QStringList ids;
    for (const SecretRequest& request : requests)
        ids.append(request.requestId);
    return ids;
}

const QString requestA = QStringLiteral("sreq_a");
const QString requestB = QStringLiteral("sreq_b");
const QString requestC = QStringLiteral("sreq_c");

// A model with a phrase store and a trusted engine, on the scripted engine in virtual time.
class SecretWatchTest : public ModelFixture {
protected:
    SecretWatchTest() {
        store->stored = QStringLiteral("blue sky");
        phraseStore = store;
        secretEngine = QStringLiteral("/trusted/project-tarnwick");
        makeModel();
        model->setOpenWindow([this](const QString& window) { opened.append(window); });
    }

    void pass(const QStringList& ids) {
        engine.queue(QStringLiteral("secret"), listing(ids));
        QCoro::waitFor(model->readSecretRequests());
    }

    QStringList held() const { return idsOf(model->secretRequests()); }

    QList<TextMap> secretCalls() const {
        QList<TextMap> requests;
        for (const FakeEngine::Call& call : engine.calls(QStringLiteral("secret")))
            requests.append(call.request);
        return requests;
    }

    std::shared_ptr<FakePhraseStore> store = std::make_shared<FakePhraseStore>();
    QStringList opened;
};

TextMap listOp() {
    return {{QStringLiteral("op"), QStringLiteral("list")}};
}

TextMap unavailableOp(const QString& id) {
    return {{QStringLiteral("op"), QStringLiteral("unavailable")},
            {QStringLiteral("requestId"), id},
            {QStringLiteral("reason"), QStringLiteral("phrase-store-unavailable")}};
}

TEST_F(SecretWatchTest, WatchStartsOnceAndPausesAfterEachPass) {
    engine.answer(QStringLiteral("secret"), listing({}));
    engine.hold(QStringLiteral("secret"));
    model->startSecretWatch();
    model->startSecretWatch();
    settle();
    EXPECT_EQ(engine.calls(QStringLiteral("secret")).size(), 1);

    // A pass still waiting for the engine holds back the next one.
    clock->advance(30s);
    EXPECT_EQ(engine.calls(QStringLiteral("secret")).size(), 1);

    engine.release();
    settle();
    clock->advance(4s);
    EXPECT_EQ(engine.calls(QStringLiteral("secret")).size(), 1);
    clock->advance(1s);
    EXPECT_EQ(engine.calls(QStringLiteral("secret")).size(), 2);
    EXPECT_EQ(secretCalls().last(), listOp());
    clock->advance(5s);
    EXPECT_EQ(engine.calls(QStringLiteral("secret")).size(), 3);
}

TEST_F(SecretWatchTest, WatchGoesOnAfterFailedPasses) {
    engine.answer(QStringLiteral("secret"), BridgeError::timeout());
    model->startSecretWatch();
    settle();
    clock->advance(5s);
    engine.answer(QStringLiteral("secret"), listing({requestA}));
    clock->advance(5s);
    EXPECT_EQ(engine.calls(QStringLiteral("secret")).size(), 3);
    EXPECT_THAT(held(), ElementsAre(requestA));
    EXPECT_THAT(opened, ElementsAre(QStringLiteral("secret")));
}

TEST_F(SecretWatchTest, FailedPassChangesNothing) {
    struct Case {
        const char* what;
        FakeEngine::Outcome outcome;
        bool trusted;
    };
    const QList<Case> cases = {
        {"engine error", BridgeError::backend(QStringLiteral("client-unverified")), true},
        {"time-out", BridgeError::timeout(), true},
        {"requests not a list", QJsonObject{{QStringLiteral("requests"), QStringLiteral("x")}},
         true},
        {"no requests key", QJsonObject{}, true},
        {"untrusted engine", listing({requestA, requestB}), false},
    };
    pass({requestA});
    engine.queue(QStringLiteral("secret"), BridgeError::backend(QStringLiteral("value-unchanged")));
    QCoro::waitFor(model->answerSecret(secretRequest(requestA), QStringLiteral("sk-1")));
    const std::optional<Failure> failure = model->secretFailure();
    ASSERT_TRUE(failure);
    // A pass that read the store would now show the new phrase.
    store->stored = QStringLiteral("green sea");
    for (const Case& c : cases) {
        secretEngine =
            c.trusted ? std::optional(QStringLiteral("/trusted/project-tarnwick")) : std::nullopt;
        engine.queue(QStringLiteral("secret"), c.outcome);
        QCoro::waitFor(model->readSecretRequests());
        EXPECT_THAT(held(), ElementsAre(requestA)) << c.what;
        EXPECT_EQ(model->secretStage(), SecretPromptStage::prompt(QStringLiteral("blue sky")))
            << c.what;
        EXPECT_EQ(model->secretFailure(), failure) << c.what;
        EXPECT_EQ(opened.size(), 1) << c.what;
    }
}

TEST_F(SecretWatchTest, NewRequestReplacesTheListAndOpensTheWindowOnce) {
    struct Step {
        QStringList listed;
        qsizetype opens;
    };
    const QList<Step> steps = {
        {{requestA}, 1},
        {{requestA, requestB}, 2},
        {{requestA, requestB}, 2},
        {{requestB, requestA}, 2},
        {{requestB}, 2},
        {{}, 2},
        // An identifier that was dropped counts as new again.
        {{requestA}, 3},
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        pass(steps[i].listed);
        EXPECT_EQ(held(), steps[i].listed) << "step " << i;
        EXPECT_EQ(opened.size(), steps[i].opens) << "step " << i;
    }
    EXPECT_THAT(opened, testing::Each(QStringLiteral("secret")));
}

// Views redraw on every notification, and the watch passes every few seconds for the whole
// run: a pass that finds what the model holds already notifies nobody.
TEST_F(SecretWatchTest, PassFindingTheSameListAndStageNotifiesNothing) {
    for (const QStringList& listed : {QStringList{}, QStringList{requestA, requestB}}) {
        pass(listed);
        int notified = 0;
        const auto count = [&notified] { ++notified; };
        const QMetaObject::Connection requests =
            QObject::connect(model.get(), &Model::secretRequestsChanged, count);
        const QMetaObject::Connection stage =
            QObject::connect(model.get(), &Model::secretStageChanged, count);
        pass(listed);
        pass(listed);
        QObject::disconnect(requests);
        QObject::disconnect(stage);
        EXPECT_EQ(notified, 0) << listed.size() << " requests";
        EXPECT_EQ(held(), listed);
    }
}

TEST_F(SecretWatchTest, NewRequestWithoutAnOpenerOnlyUpdatesTheList) {
    model->setOpenWindow({});
    pass({requestA});
    EXPECT_THAT(held(), ElementsAre(requestA));
}

TEST_F(SecretWatchTest, EachPassReadsTheStoredPhrase) {
    struct Case {
        std::optional<QString> stored;
        std::optional<PhraseStoreError> error;
        SecretPromptStage expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("  blue sky "), {}, SecretPromptStage::prompt(QStringLiteral("blue sky"))},
        {std::nullopt, {}, SecretPromptStage::needsPhrase()},
        {QStringLiteral("ab"), {}, SecretPromptStage::needsPhrase()},
        {QStringLiteral("blue sky"), PhraseStoreError::failed(-1),
         SecretPromptStage::unavailable()},
        {QStringLiteral("green sea"), {}, SecretPromptStage::prompt(QStringLiteral("green sea"))},
    };
    for (const Case& c : cases) {
        store->stored = c.stored;
        store->error = c.error;
        pass({});
        EXPECT_EQ(model->secretStage(), c.expected)
            << c.stored.value_or(QStringLiteral("none")).toStdString();
    }
}

TEST_F(SecretWatchTest, UnusableStoreAnswersEveryListedRequestUnavailable) {
    pass({requestA});
    opened.clear();
    store->error = PhraseStoreError::unavailable();
    engine.queue(QStringLiteral("secret"), listing({requestB, requestC}));
    engine.queue(QStringLiteral("secret"), BridgeError::backend(QStringLiteral("request-closed")));
    engine.answer(QStringLiteral("secret"), QJsonObject{});
    QCoro::waitFor(model->readSecretRequests());

    EXPECT_THAT(secretCalls().mid(1),
                ElementsAre(listOp(), unavailableOp(requestB), unavailableOp(requestC)));
    EXPECT_THAT(held(), IsEmpty());
    EXPECT_EQ(model->secretStage(), SecretPromptStage::unavailable());
    EXPECT_THAT(opened, IsEmpty());
    EXPECT_EQ(model->secretFailure(), std::nullopt);

    // The engine still lists them, so they are answered again.
    pass({requestB});
    EXPECT_EQ(secretCalls().last(), unavailableOp(requestB));
}

// A locked keyring can be unlocked later: the requests wait for it, and the window says why.
TEST_F(SecretWatchTest, ALockedStoreKeepsTheRequestsWaiting) {
    store->error = PhraseStoreError::locked();
    pass({requestA, requestB});
    EXPECT_EQ(model->secretStage(), SecretPromptStage::locked());
    EXPECT_THAT(secretCalls(), ElementsAre(listOp()));
    EXPECT_THAT(held(), ElementsAre(requestA, requestB));
    EXPECT_THAT(opened, ElementsAre(QStringLiteral("secret")));

    store->error.reset();
    pass({requestA, requestB});
    EXPECT_EQ(model->secretStage(), SecretPromptStage::prompt(QStringLiteral("blue sky")));
    EXPECT_THAT(held(), ElementsAre(requestA, requestB));
}

TEST_F(SecretWatchTest, AnswerOutcomes) {
    struct Case {
        const char* what;
        std::optional<QString> value;
        std::optional<FakeEngine::Outcome> outcome; // none: nothing may be sent
        std::optional<TextMap> sent;
        QStringList left;
        std::optional<QString> failure;
    };
    const auto storeOp = [](const QString& value) {
        return TextMap{{QStringLiteral("op"), QStringLiteral("store")},
                       {QStringLiteral("requestId"), requestA},
                       {QStringLiteral("value"), value}};
    };
    const TextMap decline = {{QStringLiteral("op"), QStringLiteral("decline")},
                             {QStringLiteral("requestId"), requestA}};
    const QList<Case> cases = {
        {"stored",
         QStringLiteral("sk-1"),
         QJsonObject{},
         storeOp(QStringLiteral("sk-1")),
         {requestB},
         {}},
        {"sent untrimmed",
         QStringLiteral(" sk 1\n"),
         QJsonObject{},
         storeOp(QStringLiteral(" sk 1\n")),
         {requestB},
         {}},
        {"declined", std::nullopt, QJsonObject{}, decline, {requestB}, {}},
        {"closed meanwhile",
         QStringLiteral("sk-1"),
         BridgeError::backend(QStringLiteral("request-closed")),
         storeOp(QStringLiteral("sk-1")),
         {requestB},
         QStringLiteral("request-closed")},
        {"unchanged",
         QStringLiteral("sk-1"),
         BridgeError::backend(QStringLiteral("value-unchanged")),
         storeOp(QStringLiteral("sk-1")),
         {requestA, requestB},
         QStringLiteral("value-unchanged")},
        {"timed out",
         std::nullopt,
         BridgeError::timeout(),
         decline,
         {requestA, requestB},
         QStringLiteral("backend-timeout")},
        {"inner line break",
         QStringLiteral("sk\n1"),
         std::nullopt,
         std::nullopt,
         {requestA, requestB},
         {}},
        {"only spaces",
         QStringLiteral(" \t "),
         std::nullopt,
         std::nullopt,
         {requestA, requestB},
         {}},
    };
    for (const Case& c : cases) {
        makeModel();
        pass({requestA, requestB});
        const qsizetype before = secretCalls().size();
        if (c.outcome)
            engine.queue(QStringLiteral("secret"), *c.outcome);
        QCoro::waitFor(model->answerSecret(secretRequest(requestA), c.value));

        const QList<TextMap> calls = secretCalls();
        EXPECT_EQ(calls.size(), before + (c.sent ? 1 : 0)) << c.what;
        if (c.sent) {
            EXPECT_EQ(calls.last(), *c.sent) << c.what;
        }
        EXPECT_EQ(held(), c.left) << c.what;
        EXPECT_EQ(model->secretFailure() ? std::optional(model->secretFailure()->code)
                                         : std::nullopt,
                  c.failure)
            << c.what;
        EXPECT_FALSE(model->secretBusy()) << c.what;
    }
}

TEST_F(SecretWatchTest, FailureStaysUntilAnAnswerSucceeds) {
    pass({requestA, requestB});
    engine.queue(QStringLiteral("secret"), BridgeError::backend(QStringLiteral("not-stored")));
    QCoro::waitFor(model->answerSecret(secretRequest(requestA), QStringLiteral("sk-1")));
    const Failure notStored{QStringLiteral("not-stored"), std::nullopt};
    EXPECT_EQ(model->secretFailure(), notStored);

    pass({requestA, requestB});
    EXPECT_EQ(model->secretFailure(), notStored);

    engine.queue(QStringLiteral("secret"), QJsonObject{});
    QCoro::waitFor(model->answerSecret(secretRequest(requestB), std::nullopt));
    EXPECT_EQ(model->secretFailure(), std::nullopt);
    EXPECT_THAT(held(), ElementsAre(requestA));
}

TEST_F(SecretWatchTest, SecondAnswerWhileOneIsOnItsWayIsDropped) {
    pass({requestA, requestB});
    engine.hold(QStringLiteral("secret"));
    QCoro::Task<> first = model->answerSecret(secretRequest(requestA), QStringLiteral("sk-1"));
    settle();
    EXPECT_TRUE(model->secretBusy());

    QCoro::waitFor(model->answerSecret(secretRequest(requestB), QStringLiteral("sk-2")));
    EXPECT_EQ(secretCalls().size(), 2);

    engine.release();
    QCoro::waitFor(std::move(first));
    EXPECT_FALSE(model->secretBusy());
    EXPECT_THAT(held(), ElementsAre(requestB));
}

TEST_F(SecretWatchTest, AnswerRemovesFromTheListAsAPassLeftIt) {
    pass({requestA, requestB});
    engine.answer(QStringLiteral("secret"), QJsonObject{});
    engine.hold(QStringLiteral("secret"));
    QCoro::Task<> answer = model->answerSecret(secretRequest(requestA), std::nullopt);
    settle();

    // The pass is not held back by the answer on its way.
    pass({requestC, requestA});
    EXPECT_THAT(held(), ElementsAre(requestC, requestA));

    engine.release();
    QCoro::waitFor(std::move(answer));
    EXPECT_THAT(held(), ElementsAre(requestC));
}

TEST_F(SecretWatchTest, SavePhrase) {
    struct Case {
        QString typed;
        std::optional<PhraseStoreError> error;
        bool saved;
        QStringList writes;
        SecretPromptStage stage;
    };
    const QList<Case> cases = {
        {QStringLiteral("ab"), {}, false, {}, SecretPromptStage::needsPhrase()},
        {QStringLiteral("two\nlines"), {}, false, {}, SecretPromptStage::needsPhrase()},
        {QStringLiteral("  blue sky  "),
         {},
         true,
         {QStringLiteral("blue sky")},
         SecretPromptStage::prompt(QStringLiteral("blue sky"))},
        {QStringLiteral("blue sky"),
         PhraseStoreError::failed(-25299),
         false,
         {},
         SecretPromptStage::unavailable()},
        {QStringLiteral("blue sky"),
         PhraseStoreError::unavailable(),
         false,
         {},
         SecretPromptStage::unavailable()},
        // The person dismissed the desktop's unlock prompt.
        {QStringLiteral("blue sky"),
         PhraseStoreError::locked(),
         false,
         {},
         SecretPromptStage::locked()},
    };
    for (const Case& c : cases) {
        store->writes.clear();
        store->error = c.error;
        makeModel();
        EXPECT_EQ(QCoro::waitFor(model->savePhrase(c.typed)), c.saved) << c.typed.toStdString();
        EXPECT_EQ(store->writes, c.writes) << c.typed.toStdString();
        EXPECT_EQ(model->secretStage(), c.stage) << c.typed.toStdString();
    }
}

TEST_F(SecretWatchTest, SavePhraseWithoutAStoreIsUnavailable) {
    phraseStore = nullptr;
    makeModel();
    EXPECT_FALSE(QCoro::waitFor(model->savePhrase(QStringLiteral("blue sky"))));
    EXPECT_EQ(model->secretStage(), SecretPromptStage::unavailable());
}

// What the phrase settings show follows the store, not the secret watch.
TEST_F(SecretWatchTest, PhraseStageReadsTheStore) {
    int changed = 0;
    QObject::connect(model.get(), &Model::phraseStageChanged, [&changed] { ++changed; });
    QCoro::waitFor(model->readPhraseStage());
    EXPECT_EQ(model->phraseStage(), SecretPromptStage::prompt(QStringLiteral("blue sky")));
    EXPECT_EQ(model->secretStage(), SecretPromptStage::needsPhrase());
    store->error = PhraseStoreError::failed(-1);
    QCoro::waitFor(model->readPhraseStage());
    EXPECT_EQ(model->phraseStage(), SecretPromptStage::unavailable());
    EXPECT_EQ(changed, 2);
}

TEST_F(SecretWatchTest, NoKeychainCallOnTheMainThread) {
    pass({requestA});
    QCoro::waitFor(model->readPhraseStage());
    int savingChanges = 0;
    QObject::connect(model.get(), &Model::phraseSavingChanged,
                     [&savingChanges] { ++savingChanges; });
    EXPECT_TRUE(QCoro::waitFor(model->savePhrase(QStringLiteral("green sea"))));
    EXPECT_EQ(savingChanges, 2);
    EXPECT_FALSE(model->phraseSaving());
    EXPECT_EQ(model->phraseStage(), SecretPromptStage::prompt(QStringLiteral("green sea")));
    store->error = PhraseStoreError::unavailable();
    pass({requestA});
    EXPECT_EQ(model->secretStage(), SecretPromptStage::unavailable());
    EXPECT_EQ(store->mainThreadCalls, 0);
}

TEST_F(SecretWatchTest, SecretMessages) {
    const QList<std::pair<const char*, QString>> table = {
        {"client-unverified",
         QStringLiteral("Only Tarnwick's own signed app can answer a secret request.")},
        {"request-closed", QStringLiteral("This request is no longer waiting.")},
        {"engine-untrusted",
         QStringLiteral("Tarnwick takes a key only through the engine inside its own signed app, "
                        "and this app has none yet. Store a key yourself with vault.py put in "
                        "your own shell.")},
        {"value-empty", QStringLiteral("The key is empty. Nothing was saved.")},
        {"value-multiline", QStringLiteral("The key must be one line.")},
        {"value-unchanged",
         QStringLiteral("This is the value the slot already holds. Nothing was saved.")},
        {"slot-filled-now",
         QStringLiteral("The slot was filled after the agent asked. Nothing was saved; the agent "
                        "can ask again to replace it.")},
        {"not-stored",
         QStringLiteral("The key was not saved. Check that it is one line, then try again.")},
    };
    for (const auto& [code, english] : table) {
        const Failure failure{QString::fromLatin1(code), QStringLiteral("engine detail")};
        model->setLanguage(AppLanguage::english);
        EXPECT_EQ(model->secretMessage(failure), english) << code;
        model->setLanguage(AppLanguage::russian);
        const QString russian = model->secretMessage(failure);
        EXPECT_FALSE(russian.isEmpty()) << code;
        EXPECT_NE(russian, english) << code;
        EXPECT_FALSE(russian.contains(QStringLiteral("engine detail"))) << code;
    }
}

TEST_F(SecretWatchTest, OtherCodesFallBackToTheGeneralMessage) {
    for (const Failure& failure :
         {Failure{QStringLiteral("backend-timeout"), std::nullopt},
          Failure{QStringLiteral("invalid-input"), QStringLiteral("op")}}) {
        EXPECT_EQ(model->secretMessage(failure), model->message(failure.code, failure.detail))
            << failure.code.toStdString();
    }
}

// The secret action run for real: the trusted engine is the test double.
class SecretEngineRunTest : public testing::Test {
protected:
    SecretEngineRunTest() {
        write(QJsonObject{{QStringLiteral("requests"),
                           QJsonArray{requestObject(requestA), requestObject(requestB)}}});
        store->stored = QStringLiteral("blue sky");
        makeModel([] { return std::optional(QStringLiteral(TARNWICK_TEST_ENGINE)); });
    }

    void makeModel(SecretEngineLookup lookup) {
        auto defaults = std::make_shared<MemoryDefaults>(QJsonObject{
            {QStringLiteral("workspace"), workspace.path()},
            {QStringLiteral("executable"), QStringLiteral("/nonexistent/project-tarnwick")}});
        model = std::make_unique<Model>(
            defaults, std::nullopt, [] { return QStringList{QStringLiteral("en")}; }, store,
            Clock::steady(), std::move(lookup));
    }

    QString stateFile() const { return workspace.filePath(QStringLiteral("double/secret.json")); }

    void write(const QJsonObject& state) const {
        QDir(workspace.path()).mkpath(QStringLiteral("double"));
        QFile file(stateFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(state).toJson());
    }

    QJsonObject state() const {
        QFile file(stateFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // From now on the engine fails `op` with `code`.
    void failOp(const QString& op, const QString& code) const {
        QJsonObject seeded = state();
        seeded.insert(QStringLiteral("plan"),
                      QJsonObject{{QStringLiteral("fail"), QJsonObject{{op, code}}}});
        write(seeded);
    }

    QStringList held() const { return idsOf(model->secretRequests()); }

    QTemporaryDir workspace;
    std::shared_ptr<FakePhraseStore> store = std::make_shared<FakePhraseStore>();
    std::unique_ptr<Model> model;
};

TEST_F(SecretEngineRunTest, ListsStoresAndDeclines) {
    QCoro::waitFor(model->readSecretRequests());
    EXPECT_THAT(held(), ElementsAre(requestA, requestB));
    EXPECT_EQ(model->secretRequests().first(), secretRequest(requestA));

    QCoro::waitFor(model->answerSecret(secretRequest(requestA), QStringLiteral("sk-live")));
    EXPECT_EQ(model->secretFailure(), std::nullopt);
    EXPECT_THAT(held(), ElementsAre(requestB));

    QCoro::waitFor(model->answerSecret(secretRequest(requestA), QStringLiteral("sk-live")));
    EXPECT_EQ(model->secretFailure(), (Failure{QStringLiteral("request-closed"), std::nullopt}));

    QCoro::waitFor(model->answerSecret(secretRequest(requestB), std::nullopt));
    EXPECT_THAT(held(), IsEmpty());
    const QJsonArray answers = state().value(QStringLiteral("answers")).toArray();
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0].toObject().value(QStringLiteral("op")), QStringLiteral("store"));
    EXPECT_EQ(answers[1].toObject().value(QStringLiteral("op")), QStringLiteral("decline"));
    // The engine keeps a digest of the key; nothing of it reaches its state in the clear.
    EXPECT_FALSE(QJsonDocument(state()).toJson().contains("sk-live"));
}

TEST_F(SecretEngineRunTest, EngineFailureCodesPassThrough) {
    failOp(QStringLiteral("store"), QStringLiteral("slot-filled-now"));
    QCoro::waitFor(model->readSecretRequests());
    QCoro::waitFor(model->answerSecret(secretRequest(requestA), QStringLiteral("sk-live")));
    EXPECT_EQ(model->secretFailure(), (Failure{QStringLiteral("slot-filled-now"), std::nullopt}));
    EXPECT_THAT(held(), ElementsAre(requestA, requestB));
    EXPECT_EQ(model->secretMessage(*model->secretFailure()),
              QStringLiteral("The slot was filled after the agent asked. Nothing was saved; the "
                             "agent can ask again to replace it."));
}

TEST_F(SecretEngineRunTest, UnusableStoreTellsTheEngine) {
    store->error = PhraseStoreError::unavailable();
    QCoro::waitFor(model->readSecretRequests());
    EXPECT_THAT(held(), IsEmpty());
    EXPECT_EQ(model->secretStage(), SecretPromptStage::unavailable());
    const QJsonArray told = {QJsonObject{{QStringLiteral("op"), QStringLiteral("unavailable")},
                                         {QStringLiteral("requestId"), requestA}},
                             QJsonObject{{QStringLiteral("op"), QStringLiteral("unavailable")},
                                         {QStringLiteral("requestId"), requestB}}};
    EXPECT_EQ(state().value(QStringLiteral("answers")).toArray(), told);
    EXPECT_THAT(state().value(QStringLiteral("requests")).toArray(), IsEmpty());
}

// The engine is looked up and its signature checked once per call, never on the main thread.
TEST_F(SecretEngineRunTest, EachCallLooksTheEngineUpOffTheMainThread) {
    struct Lookups {
        std::mutex lock;
        int count = 0;
        int onMain = 0;
    };
    const auto lookups = std::make_shared<Lookups>();
    QThread* const main = QThread::currentThread();
    makeModel([lookups, main] {
        const std::lock_guard hold(lookups->lock);
        ++lookups->count;
        lookups->onMain += QThread::currentThread() == main;
        return std::optional(QStringLiteral(TARNWICK_TEST_ENGINE));
    });
    QCoro::waitFor(model->readSecretRequests());
    QCoro::waitFor(model->answerSecret(secretRequest(requestA), std::nullopt));
    EXPECT_THAT(held(), ElementsAre(requestB));
    EXPECT_EQ(lookups->count, 2);
    EXPECT_EQ(lookups->onMain, 0);
}

// With the engine run for real, a pass reads the store once, off the main thread, and only
// when the engine gave a readable list.
TEST_F(SecretEngineRunTest, APassReadsTheStoreOnceAfterAReadableList) {
    QCoro::waitFor(model->readSecretRequests());
    EXPECT_EQ(model->secretStage(), SecretPromptStage::prompt(QStringLiteral("blue sky")));
    EXPECT_EQ(store->reads, 1);
    EXPECT_EQ(store->mainThreadCalls, 0);

    failOp(QStringLiteral("list"), QStringLiteral("client-unverified"));
    store->stored = QStringLiteral("green sea");
    QCoro::waitFor(model->readSecretRequests());
    EXPECT_EQ(store->reads, 1);
    EXPECT_EQ(model->secretStage(), SecretPromptStage::prompt(QStringLiteral("blue sky")));
}

TEST_F(SecretEngineRunTest, NoTrustedEngineRunsNothing) {
    makeModel([] { return std::optional<QString>(); });
    QCoro::waitFor(model->answerSecret(secretRequest(requestA), QStringLiteral("sk-live")));
    EXPECT_EQ(model->secretFailure(), (Failure{QStringLiteral("engine-untrusted"), std::nullopt}));
    EXPECT_FALSE(state().contains(QStringLiteral("answers")));
}

} // namespace
} // namespace tarnwick
