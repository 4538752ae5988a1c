#include "ModelFixture.h"

namespace tarnwick {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A model that has just sent a question and follows job j1 of conversation c1.
class PollerFixture : public ModelFixture {
protected:
    PollerFixture() {
        connect();
        engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
        engine.answer(QStringLiteral("status"),
                      readyStatus({entry(QStringLiteral("c1"), QStringLiteral("One"))}));
        engine.answer(QStringLiteral("get"), transcript({doneTurn(QStringLiteral("r1"))}));
        model->setQuestion(QStringLiteral("What changed?"));
        QCoro::waitFor(model->send());
    }

    // Runs virtual time forward one second at a time.
    void run(seconds total) {
        for (seconds passed{0}; passed < total; ++passed)
            clock->advance(seconds(1));
    }

    QList<milliseconds> jobTimes() const {
        QList<milliseconds> times;
        for (const FakeEngine::Call& call : engine.calls(QStringLiteral("job")))
            times.append(call.at);
        return times;
    }
};

TEST_F(PollerFixture, FollowsTheJobEveryTwoSecondsUntilItEnds) {
    for (int i = 0; i < 3; ++i)
        engine.queue(QStringLiteral("job"), jobStatus(QStringLiteral("working")));
    engine.queue(QStringLiteral("job"), jobStatus(QStringLiteral("completed")));
    run(seconds(20));
    EXPECT_EQ(jobTimes(), (QList<milliseconds>{seconds(2), seconds(4), seconds(6), seconds(8)}));
    EXPECT_EQ(engine.calls(QStringLiteral("job")).first().request.value(QStringLiteral("id")),
              QStringLiteral("j1"));
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->job(), std::nullopt);
    EXPECT_EQ(engine.calls(QStringLiteral("get")).size(), 1);
    EXPECT_EQ(model->turns().size(), 1);
}

TEST_F(PollerFixture, BacksOffAfterErrorsAndResetsOnAReply) {
    for (int i = 0; i < 4; ++i)
        engine.queue(QStringLiteral("job"), BridgeError::timeout());
    engine.queue(QStringLiteral("job"), QJsonObject());
    engine.queue(QStringLiteral("job"), jobStatus(QStringLiteral("queued")));
    engine.queue(QStringLiteral("job"), jobStatus(QStringLiteral("failed")));
    run(seconds(80));
    EXPECT_EQ(jobTimes(), (QList<milliseconds>{seconds(2), seconds(6), seconds(14), seconds(30),
                                               seconds(60), seconds(62), seconds(64)}));
    EXPECT_EQ(model->failure(), std::nullopt) << "errors short of five are not shown";
    EXPECT_FALSE(model->busy());
}

TEST_F(PollerFixture, GivesUpAtTheFifthErrorInARow) {
    engine.answer(QStringLiteral("job"), BridgeError::backend(QStringLiteral("job-lost")));
    run(seconds(200));
    EXPECT_EQ(engine.calls(QStringLiteral("job")).size(), 5);
    EXPECT_EQ(model->failure(), (Failure{QStringLiteral("job-lost"), std::nullopt}));
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->job(), QStringLiteral("j1"));
}

// The request in flight comes back after the stop with what the engine says, not with a
// cancellation: the stopped poller must drop it and ask nothing more.
TEST_F(PollerFixture, StoppingDuringARequestPublishesNothingFromIt) {
    engine.answer(QStringLiteral("cancel"), QJsonObject());
    engine.answer(QStringLiteral("job"), BridgeError::backend(QStringLiteral("job-lost")));
    engine.hold(QStringLiteral("job"));
    run(seconds(2));
    ASSERT_EQ(engine.calls(QStringLiteral("job")).size(), 1);
    QCoro::waitFor(model->stop());
    engine.release();
    settle();
    run(seconds(200));
    EXPECT_EQ(model->failure(), std::nullopt);
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->job(), std::nullopt);
    EXPECT_EQ(engine.calls(QStringLiteral("cancel")).first().request.value(QStringLiteral("id")),
              QStringLiteral("j1"));
    EXPECT_EQ(engine.calls(QStringLiteral("job")).size(), 1);
}

TEST_F(PollerFixture, AWorkingTurnOfAnotherJobTakesThePollerOver) {
    engine.answer(QStringLiteral("get"),
                  transcript({workingTurn(QStringLiteral("r9"), QStringLiteral("j9"))}));
    model->setSelected(QStringLiteral("c2"));
    QCoro::waitFor(model->load(QStringLiteral("c2")));
    EXPECT_EQ(model->job(), QStringLiteral("j9"));
    engine.answer(QStringLiteral("job"), jobStatus(QStringLiteral("working")));
    run(seconds(4));
    const QList<FakeEngine::Call> asked = engine.calls(QStringLiteral("job"));
    ASSERT_EQ(asked.size(), 2);
    for (const FakeEngine::Call& call : asked)
        EXPECT_EQ(call.request.value(QStringLiteral("id")), QStringLiteral("j9"));
    EXPECT_TRUE(model->busy());
}

TEST_F(PollerFixture, AFailedStopReloadsTheConversation) {
    engine.answer(QStringLiteral("cancel"), BridgeError::backend(QStringLiteral("unknown-job")));
    engine.answer(QStringLiteral("get"),
                  transcript({workingTurn(QStringLiteral("r1"), QStringLiteral("j1"))}));
    QCoro::waitFor(model->stop());
    EXPECT_EQ(model->failure()->code, QStringLiteral("unknown-job"));
    EXPECT_TRUE(model->busy()) << "the engine still works on the turn";
    run(seconds(2));
    EXPECT_EQ(engine.calls(QStringLiteral("job")).size(), 1) << "the reload follows the job again";
}

TEST_F(PollerFixture, AnEngineChangeEndsTheWaitingPollerWithoutARequest) {
    changeEngine();
    run(seconds(10));
    EXPECT_TRUE(engine.calls(QStringLiteral("job")).isEmpty());
    EXPECT_FALSE(model->busy());
}

TEST_F(PollerFixture, AJobReplyAfterAnEngineChangeIsDropped) {
    engine.hold(QStringLiteral("job"));
    engine.queue(QStringLiteral("job"), jobStatus(QStringLiteral("completed")));
    run(seconds(2));
    changeEngine();
    engine.release();
    settle();
    EXPECT_TRUE(engine.calls(QStringLiteral("get")).isEmpty());
}

TEST_F(PollerFixture, ALoadOfTheSameWorkingJobKeepsThePollersTiming) {
    engine.answer(QStringLiteral("job"), jobStatus(QStringLiteral("working")));
    engine.answer(QStringLiteral("get"),
                  transcript({workingTurn(QStringLiteral("r1"), QStringLiteral("j1"))}));
    clock->advance(seconds(1));
    QCoro::waitFor(model->load(QStringLiteral("c1")));
    clock->advance(seconds(1));
    EXPECT_EQ(jobTimes(), QList<milliseconds>{seconds(2)});
}

} // namespace
} // namespace tarnwick
