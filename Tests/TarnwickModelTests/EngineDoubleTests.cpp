#include "VirtualClock.h"

#include "TarnwickApp/Model/Model.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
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
    EXPECT_FALSE(answered.answer.isEmpty());
    EXPECT_EQ(answered.evidence.size(), 1);
    EXPECT_EQ(answered.steps.size(), 1);
    EXPECT_EQ(answered.model, QStringLiteral("double-model-1"));
    EXPECT_DOUBLE_EQ(answered.cost, 0.0042);
    EXPECT_EQ(answered.degraded.size(), 1);
    EXPECT_EQ(model->job(), std::nullopt);
}

TEST_F(EngineDoubleTest, AStoppedQuestionEndsCancelled) {
    plan({{QStringLiteral("polls"), 100}});
    QCoro::waitFor(model->refresh());
    ask(QStringLiteral("Summarise everything"));
    ASSERT_TRUE(model->busy());
    QCoro::waitFor(model->stop());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->job(), std::nullopt);
    EXPECT_EQ(model->turns().value(0).status, QStringLiteral("cancelled"));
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
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->turns().value(0).status, QStringLiteral("cancelled"));
}

TEST_F(EngineDoubleTest, DeletingAConversationRemovesIt) {
    plan({{QStringLiteral("polls"), 0}, {QStringLiteral("outcome"), QStringLiteral("failed")}});
    QCoro::waitFor(model->refresh());
    ask(QStringLiteral("Which builds fail?"));
    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(waitUntil([this] { return !model->busy(); }));
    ASSERT_TRUE(
        waitUntil([this] { return model->turns().value(0).status == QStringLiteral("failed"); }));
    EXPECT_EQ(model->turns().first().error, QStringLiteral("model-failed"));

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

} // namespace
} // namespace tarnwick
