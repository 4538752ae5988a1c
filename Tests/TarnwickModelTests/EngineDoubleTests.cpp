#include "EngineDouble.h"
#include "VirtualClock.h"

#include "TarnwickApp/Model/Model.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The model on the engine test double, through real child processes; job polls wait in
// virtual time.
class EngineDoubleTest : public testing::Test {
protected:
    EngineDoubleTest() { makeModel(QStringLiteral(TARNWICK_TEST_ENGINE)); }

    void makeModel(const QString& executable) {
        model.reset();
        const QJsonObject stored{{QStringLiteral("executable"), executable},
                                 {QStringLiteral("workspace"), workspace.path()}};
        model = std::make_unique<Model>(
            std::make_shared<MemoryDefaults>(stored), std::nullopt,
            [] { return QStringList{QStringLiteral("en")}; }, nullptr, clock,
            [] { return std::optional<QString>(); });
    }

    void write(const QString& relative, const QJsonObject& contents) {
        const QString path = workspace.path() + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(contents).toJson());
    }

    void plan(const QJsonObject& plan) {
        write(QStringLiteral("/double/assistant.json"), {{QStringLiteral("plan"), plan}});
    }

    // Runs the event loop until the condition holds; the deadline only guards against a hang.
    static bool waitUntil(const std::function<bool()>& condition) {
        const QDeadlineTimer guard(60000);
        while (!condition() && !guard.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    void ask(const QString& question) {
        model->setQuestion(question);
        QCoro::waitFor(model->send());
        ASSERT_EQ(model->failure(), std::nullopt);
        ASSERT_TRUE(model->selected());
        QCoro::waitFor(model->load(*model->selected()));
    }

    // Fills the workspace with the demo.
    void seedDemo() const {
        const QString seeder = QFileInfo(QStringLiteral(TARNWICK_TEST_ENGINE))
                                   .dir()
                                   .filePath(QStringLiteral("seed-demo"));
        ASSERT_EQ(QProcess::execute(seeder, {workspace.path()}), 0);
    }

    // Lets the job poller ask the engine, 2 s of virtual time at a time, until the condition
    // holds.
    bool pollUntil(const std::function<bool()>& condition) {
        return waitUntil([&] {
            if (!condition() && clock->sleepers() > 0)
                clock->advance(std::chrono::seconds(2));
            return condition();
        });
    }

    // An answer a person reads whole: a model and a cost, every source with its heading,
    // source line and facts, and every limitation in a sentence of its own rather than the
    // engine's raw "source: reason".
    void expectWhole(const Turn& turn) const {
        const std::string question = turn.question.toStdString();
        EXPECT_FALSE(turn.answer.isEmpty()) << question;
        EXPECT_FALSE(turn.model.isEmpty()) << question;
        EXPECT_GT(turn.cost, 0) << question;
        for (const QJsonObject& item : turn.evidence) {
            for (const char* key : {"id", "title", "source"})
                EXPECT_FALSE(item.value(QLatin1String(key)).toString().isEmpty())
                    << question << ": " << key;
            EXPECT_TRUE(item.value(QStringLiteral("measured_at")).isUndefined() ||
                        item.value(QStringLiteral("measured_at")).isString())
                << question;
            EXPECT_FALSE(item.value(QStringLiteral("facts")).toObject().isEmpty()) << question;
        }
        for (const QJsonObject& entry : turn.degraded) {
            const QString raw = entry.value(QStringLiteral("source")).toString() +
                                QStringLiteral(": ") +
                                entry.value(QStringLiteral("reason")).toString();
            EXPECT_NE(model->limitation(entry), raw) << question;
        }
    }

    QTemporaryDir workspace;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::unique_ptr<Model> model;
};

TEST_F(EngineDoubleTest, AQuestionTravelsToItsAnswer) {
    plan({{QStringLiteral("polls"), 1}});
    QCoro::waitFor(model->refresh());
    ASSERT_TRUE(model->ready());
    EXPECT_EQ(model->version(), QStringLiteral("2.4.1"));
    EXPECT_EQ(model->projects().size(), 1);

    ask(QStringLiteral("What changed this week?"));
    EXPECT_EQ(model->conversations().size(), 1);
    EXPECT_TRUE(model->busy());
    ASSERT_EQ(model->turns().size(), 1);
    EXPECT_EQ(model->turns().first().status, QStringLiteral("working"));

    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([this] { return clock->sleepers() == 1; }))
        << "polled once, waiting again";
    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([this] { return !model->busy(); }));
    ASSERT_TRUE(waitUntil(
        [this] { return model->turns().value(0).status == QStringLiteral("completed"); }));
    const Turn answered = model->turns().first();
    EXPECT_EQ(answered.question, QStringLiteral("What changed this week?"));
    EXPECT_TRUE(answered.answer.contains(QStringLiteral("**Alpha** needs attention first")));
    EXPECT_EQ(answered.evidence.size(), 2) << "the project and the machine";
    EXPECT_EQ(answered.steps.size(), 1);
    EXPECT_EQ(answered.model, QStringLiteral("double-model-1"));
    EXPECT_DOUBLE_EQ(answered.cost, 0.0042);
    ASSERT_EQ(answered.degraded.size(), 1);
    EXPECT_EQ(model->limitation(answered.degraded.first()),
              QStringLiteral("Some snapshots carry no measurement time, so their freshness is "
                             "unknown."));
    expectWhole(answered);
    EXPECT_EQ(model->job(), std::nullopt);
}

TEST_F(EngineDoubleTest, AnswersOfTheDemoAreWhole) {
    seedDemo();
    QCoro::waitFor(model->refresh());
    ASSERT_TRUE(model->ready());
    ASSERT_EQ(model->conversations().size(), 3);
    for (const Conversation& conversation : model->conversations()) {
        model->setSelected(conversation.id);
        QCoro::waitFor(model->load(conversation.id));
        for (const Turn& turn : model->turns())
            expectWhole(turn);
    }

    const std::optional<QString> scopes[] = {std::nullopt, QStringLiteral("harbor-api")};
    for (const std::optional<QString>& scope : scopes) {
        model->newConversation();
        model->setScope(scope.value_or(QString()));
        ask(QStringLiteral("Which projects need attention?"));
        ASSERT_TRUE(pollUntil([this] { return !model->busy() && !model->turns().isEmpty(); }));
        ASSERT_TRUE(waitUntil(
            [this] { return model->turns().value(0).status == QStringLiteral("completed"); }));
        const Turn answered = model->turns().first();
        EXPECT_EQ(answered.model, QStringLiteral("demo-model-large"));
        EXPECT_TRUE(answered.answer.startsWith(QStringLiteral("**Harbor API**")));
        expectWhole(answered);
        EXPECT_EQ(answered.degraded.isEmpty(), scope.has_value())
            << "a question about one project leaves nothing out";
    }
}

TEST_F(EngineDoubleTest, TheDemoAnswersWhatWasAsked) {
    seedDemo();
    QCoro::waitFor(model->refresh());
    struct Case {
        const char* question;
        const char* answer;
    };
    const Case cases[] = {
        {"What takes the most disk space?", "Build caches take the most space"},
        {"What changed this week?", "This week in your projects"},
        {"Which projects need attention?", "**Harbor API** needs attention first"},
        {"Will it rain tomorrow?", "This is the demo: it answers only a few questions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        model->newConversation();
        ask(QString::fromUtf8(c.question));
        ASSERT_TRUE(pollUntil([this] { return !model->busy() && !model->turns().isEmpty(); }));
        ASSERT_TRUE(waitUntil(
            [this] { return model->turns().value(0).status == QStringLiteral("completed"); }));
        EXPECT_TRUE(model->turns().first().answer.startsWith(QString::fromUtf8(c.answer)))
            << model->turns().first().answer.toStdString();
        expectWhole(model->turns().first());
    }
}

TEST_F(EngineDoubleTest, AStoppedQuestionWorksOnUntilTheEngineEndsIt) {
    plan({{QStringLiteral("polls"), 100}});
    QCoro::waitFor(model->refresh());
    ask(QStringLiteral("Summarise everything"));
    ASSERT_TRUE(model->busy());
    QCoro::waitFor(model->stop());
    // The engine stops the runner at its next step: the turn still works, so the model stays
    // busy and follows the job again.
    EXPECT_TRUE(model->busy());
    EXPECT_TRUE(model->job());
    EXPECT_EQ(model->turns().value(0).status, QStringLiteral("working"));

    ASSERT_TRUE(pollUntil([this] { return !model->busy(); }));
    ASSERT_TRUE(waitUntil(
        [this] { return model->turns().value(0).status == QStringLiteral("cancelled"); }));
    EXPECT_EQ(model->job(), std::nullopt);
    EXPECT_EQ(model->failure(), std::nullopt);
}

TEST_F(EngineDoubleTest, StoppingEndsAJobRequestInFlightSilently) {
    plan({{QStringLiteral("polls"), 100}});
    write(QStringLiteral("/scenario.json"),
          {{QStringLiteral("job"), QJsonObject{{QStringLiteral("sleep"), 60}}}});
    QCoro::waitFor(model->refresh());
    ask(QStringLiteral("Summarise everything"));
    clock->advance(std::chrono::seconds(2));
    ASSERT_EQ(clock->sleepers(), 0) << "the job request is on its way";
    QCoro::waitFor(model->stop());
    settle();
    EXPECT_EQ(model->failure(), std::nullopt);
    write(QStringLiteral("/scenario.json"), {});
    ASSERT_TRUE(pollUntil([this] { return !model->busy(); }));
    ASSERT_TRUE(waitUntil(
        [this] { return model->turns().value(0).status == QStringLiteral("cancelled"); }));
    EXPECT_EQ(model->failure(), std::nullopt);
}

TEST_F(EngineDoubleTest, AFailedAnswerIsWordedByItsCode) {
    const std::pair<QJsonValue, QString> cases[] = {
        {QJsonValue(),
         QStringLiteral("The model did not return an answer. Your question is saved; try "
                        "again.")},
        {QStringLiteral("model-failed"),
         QStringLiteral("Could not complete the request (model-failed).")},
    };
    for (const auto& [code, message] : cases) {
        QJsonObject failing{{QStringLiteral("polls"), 0},
                            {QStringLiteral("outcome"), QStringLiteral("failed")}};
        if (code.isString())
            failing.insert(QStringLiteral("error"), code);
        plan(failing);
        QCoro::waitFor(model->refresh());
        ask(QStringLiteral("Which builds fail?"));
        ASSERT_TRUE(pollUntil([this] { return !model->busy(); }));
        ASSERT_TRUE(waitUntil(
            [this] { return model->turns().value(0).status == QStringLiteral("failed"); }));
        const Turn failed = model->turns().first();
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(model->message(*failed.error, std::nullopt), message);
    }
}

TEST_F(EngineDoubleTest, DeletingAConversationRemovesIt) {
    plan({{QStringLiteral("polls"), 0}});
    QCoro::waitFor(model->refresh());
    ask(QStringLiteral("Which builds fail?"));
    ASSERT_TRUE(pollUntil([this] { return !model->busy(); }));

    QCoro::waitFor(model->deleteConversation(*model->selected()));
    EXPECT_EQ(model->selected(), std::nullopt);
    EXPECT_TRUE(model->conversations().isEmpty());
    EXPECT_EQ(model->failure(), std::nullopt);
}

TEST_F(EngineDoubleTest, AnEngineThatCannotServeIsReported) {
    struct Case {
        const char* name;
        QJsonObject scenario;
        QJsonObject plan;
        Failure expected;
    };
    const Case cases[] = {
        {"too old",
         {{QStringLiteral("status"),
           QJsonObject{{QStringLiteral("stdout"), QStringLiteral("{}")}}}},
         {},
         {QStringLiteral("backend-incompatible"),
          QStringLiteral("protocol missing, expected tarnwick-assistant/1")}},
        {"fails",
         {{QStringLiteral("status"),
           QJsonObject{{QStringLiteral("exit"), 1},
                       {QStringLiteral("stderr"), QStringLiteral("boom\n")}}}},
         {},
         {QStringLiteral("backend-failed"), QStringLiteral("boom")}},
        {"not set up",
         {},
         {{QStringLiteral("readiness"), QStringLiteral("no-budget")}},
         {QStringLiteral("budget-unset"), std::nullopt}},
        {"own code",
         {},
         {{QStringLiteral("fail"),
           QJsonObject{{QStringLiteral("status"), QStringLiteral("unknown-workspace")}}}},
         {QStringLiteral("unknown-workspace"), std::nullopt}},
    };
    for (const Case& c : cases) {
        write(QStringLiteral("/scenario.json"), c.scenario);
        plan(c.plan);
        QCoro::waitFor(model->refresh());
        EXPECT_EQ(model->failure(), c.expected) << c.name;
        EXPECT_FALSE(model->ready()) << c.name;
    }
}

TEST_F(EngineDoubleTest, AMissingEngineIsNamed) {
    const QString absent = workspace.path() + QStringLiteral("/no-such-engine");
    makeModel(absent);
    QCoro::waitFor(model->refresh());
    EXPECT_EQ(model->failure(), (Failure{QStringLiteral("backend-missing"), absent}));
    EXPECT_FALSE(model->connected());
}

QByteArray json(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray question(const QString& text, const QString& request,
                    const QJsonObject& more = QJsonObject()) {
    QJsonObject object = more;
    object.insert(QStringLiteral("question"), text);
    object.insert(QStringLiteral("request_id"), request);
    return json(object);
}

// The engine's refusals, each with its own code: a request it cannot read exits 2, a
// well-formed request it declines answers the error object with exit 0.
TEST(EngineDoubleRules, RefusalsCarryTheEnginesCodes) {
    QTemporaryDir home;
    ASSERT_TRUE(
        writeDoubleState(home.path(), QStringLiteral("assistant"),
                         {{QStringLiteral("plan"), QJsonObject{{QStringLiteral("polls"), 100}}}}));
    const QString longest(6000, QChar(0x00E9));
    const QJsonObject inAlpha{{QStringLiteral("project_id"), QStringLiteral("alpha")}};
    struct Case {
        const char* name;
        const char* action;
        QByteArray input;
        const char* error; // none: accepted
        int status;
    };
    const Case cases[] = {
        {"not an object", "ask", "[1]", "invalid-input", 2},
        {"not JSON", "ask", "{", "invalid-input", 2},
        {"a value that is no text", "ask", R"({"question": 1, "request_id": "r1"})",
         "invalid-input", 2},
        {"no request id", "ask", R"({"question": "Why?"})", "invalid-input", 2},
        {"blank", "ask", question(QStringLiteral(" \n\t"), QStringLiteral("r1")),
         "invalid-question", 2},
        {"too long", "ask", question(longest + QLatin1Char('e'), QStringLiteral("r1")),
         "invalid-question", 2},
        {"request id", "ask", question(QStringLiteral("Why?"), QStringLiteral("../r1")),
         "invalid-request-id", 2},
        {"conversation id", "ask",
         question(QStringLiteral("Why?"), QStringLiteral("r1"),
                  {{QStringLiteral("conversation_id"), QStringLiteral("a b")}}),
         "invalid-conversation-id", 2},
        {"project id", "ask",
         question(QStringLiteral("Why?"), QStringLiteral("r1"),
                  {{QStringLiteral("project_id"), QStringLiteral("x/y")}}),
         "invalid-project-id", 2},
        {"unknown project", "ask",
         question(QStringLiteral("Why?"), QStringLiteral("r1"),
                  {{QStringLiteral("project_id"), QStringLiteral("beta")}}),
         "unknown-project", 0},
        {"credential", "ask",
         question(QStringLiteral("Is sk-live_4eC39HqLyjWDarjtT1zdp7dc valid?"),
                  QStringLiteral("r1")),
         "credential-shaped-input", 0},
        {"unknown conversation", "ask",
         question(QStringLiteral("Why?"), QStringLiteral("r1"),
                  {{QStringLiteral("conversation_id"), QStringLiteral("conv-99")}}),
         "unknown-conversation", 1},
        {"accepted", "ask", question(longest, QStringLiteral("r1"), inAlpha), nullptr, 0},
        {"sent again after a time-out", "ask", question(longest, QStringLiteral("r1"), inAlpha),
         nullptr, 0},
        {"the same id for another question", "ask",
         question(QStringLiteral("Why?"), QStringLiteral("r1")), "request-id-conflict", 0},
        {"a second question while one runs", "ask",
         question(QStringLiteral("Why?"), QStringLiteral("r2")), "assistant-busy", 0},
        {"deleting the conversation that runs", "delete", R"({"id": "conv-1"})",
         "conversation-busy", 0},
        {"get without an id", "get", "{}", "invalid-input", 2},
    };
    QJsonObject accepted;
    for (const Case& c : cases) {
        const DoubleRun run = runDouble(home.path(), QString::fromUtf8(c.action), c.input);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_FALSE(run.err.startsWith("Traceback")) << c.name << ": " << run.err.toStdString();
        if (c.error) {
            EXPECT_EQ(run.reply, (QJsonObject{{QStringLiteral("error"), QLatin1String(c.error)}}))
                << c.name << ": " << run.out.toStdString();
            continue;
        }
        EXPECT_TRUE(run.reply.value(QStringLiteral("job"))[QStringLiteral("id")].isString())
            << c.name;
        if (accepted.isEmpty())
            accepted = run.reply;
        EXPECT_EQ(run.reply, accepted) << c.name << ": the same conversation and job";
    }
    const DoubleRun status = runDouble(home.path(), QStringLiteral("status"), "{}");
    EXPECT_EQ(status.reply.value(QStringLiteral("conversations")).toArray().size(), 1);
}

// A workspace that is no folder is declined by every action, and nothing creates it.
TEST(EngineDoubleRules, AFolderThatIsNoWorkspaceIsDeclined) {
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("file"));
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString absent = scratch.filePath(QStringLiteral("absent"));
    const std::pair<const char*, QByteArray> requests[] = {
        {"status", "{}"},
        {"dashboard", "{}"},
        {"serve", "{}"},
        {"ceremony", R"({"op": "start", "role": "new"})"},
        {"secret", R"({"op": "list"})"},
    };
    for (const QString& home : {absent, file}) {
        for (const auto& [action, input] : requests) {
            const DoubleRun run = runDouble(home, QString::fromLatin1(action), input);
            EXPECT_EQ(run.reply,
                      (QJsonObject{{QStringLiteral("error"), QStringLiteral("unknown-workspace")}}))
                << action << ": " << run.out.toStdString();
            EXPECT_EQ(run.status, 0) << action;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(absent));
    EXPECT_TRUE(QFileInfo(file).isFile());
}

TEST(EngineDoubleRules, TheEngineKeepsItsLimits) {
    QJsonArray turns;
    for (int n = 0; n < 32; ++n)
        turns.append(QJsonObject{{QStringLiteral("request_id"), QStringLiteral("t%1").arg(n)},
                                 {QStringLiteral("question"), QStringLiteral("Why?")},
                                 {QStringLiteral("status"), QStringLiteral("completed")}});
    QJsonArray conversations;
    for (int n = 0; n < 100; ++n)
        conversations.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("c%1").arg(n)},
                                         {QStringLiteral("title"), QStringLiteral("Why?")},
                                         {QStringLiteral("turns"), n == 0 ? turns : QJsonArray()}});
    QTemporaryDir home;
    ASSERT_TRUE(writeDoubleState(home.path(), QStringLiteral("assistant"),
                                 {{QStringLiteral("conversations"), conversations}}));
    const std::pair<QByteArray, QString> cases[] = {
        {question(QStringLiteral("One more?"), QStringLiteral("r1"),
                  {{QStringLiteral("conversation_id"), QStringLiteral("c0")}}),
         QStringLiteral("conversation-full")},
        {question(QStringLiteral("One more?"), QStringLiteral("r1")),
         QStringLiteral("history-full")},
    };
    for (const auto& [input, code] : cases) {
        const DoubleRun run = runDouble(home.path(), QStringLiteral("ask"), input);
        EXPECT_EQ(run.reply.value(QStringLiteral("error")).toString(), code);
        EXPECT_EQ(run.status, 0) << code.toStdString();
    }
}

TEST(EngineDoubleRules, RepliesAreRawUtf8WithALogLine) {
    QTemporaryDir home;
    ASSERT_TRUE(
        writeDoubleState(home.path(), QStringLiteral("assistant"),
                         {{QStringLiteral("plan"), QJsonObject{{QStringLiteral("polls"), 0}}}}));
    const DoubleRun asked =
        runDouble(home.path(), QStringLiteral("ask"),
                  question(QStringLiteral("Что изменилось?"), QStringLiteral("r1")));
    const QString job = asked.reply.value(QStringLiteral("job"))[QStringLiteral("id")].toString();
    runDouble(home.path(), QStringLiteral("job"), json({{QStringLiteral("id"), job}}));
    const DoubleRun got = runDouble(
        home.path(), QStringLiteral("get"),
        json({{QStringLiteral("id"), asked.reply.value(QStringLiteral("conversation_id"))}}));
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(got.out.contains(QStringLiteral("Что изменилось?").toUtf8()))
        << got.out.toStdString();
    EXPECT_TRUE(got.out.contains(QStringLiteral("≈").toUtf8())) << got.out.toStdString();
    EXPECT_FALSE(got.out.contains("\\u"));
    EXPECT_FALSE(got.err.isEmpty()) << "the engine logs also when all went well";
}

} // namespace
} // namespace tarnwick
