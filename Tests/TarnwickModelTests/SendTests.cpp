/*
 * Follows a question from the draft through the ask request to the poller that watches its job.
 * The tests check which drafts are refused, when a request id is reused, and how the reply changes
 * selection, busy state and failure. A fake clock counts sleeping pollers, so a missing or doubled
 * poller shows up without real waiting. Held replies let a load or an engine change happen while
 * the ask is still pending.
 */
#include "ModelFixture.h"

namespace tarnwick {
namespace {

// The result's size() is twice the count: 6000 scalars give 12000 units. A limit measured with
// size() would therefore refuse the longest question that must still be sent.
QString scalars(qsizetype count) {
    // Characters outside the basic plane: two UTF-16 units, one scalar value each.
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += QString::fromUcs4(U"\U0001F600", 1);
    return text;
}

TEST_F(ModelFixture, SendRefusesWhatItCannotSend) {
    struct Case {
        const char* name;
        bool ready;
        QString question;
        bool sent;
    };
    // Each refused case breaks one condition only. The last two sit on either side of the limit,
    // which is inclusive: 6000 goes out and 6001 does not.
    const Case cases[] = {
        {"not ready", false, QStringLiteral("Why?"), false},
        {"blank", true, QStringLiteral(" \n\t "), false},
        {"6,001 scalars", true, scalars(6001), false},
        {"6,000 scalars", true, scalars(6000), true},
    };
    // A timeout ends the busy state, so a case that sends cannot make a later one be refused for
    // being busy.
    engine.answer(QStringLiteral("ask"), BridgeError::timeout());
    for (const Case& c : cases) {
        QJsonObject status = readyStatus();
        status.insert(QStringLiteral("agent_enabled"), c.ready);
        engine.answer(QStringLiteral("status"), status);
        QCoro::waitFor(model->refresh());
        // The fake's call log grows over the whole loop, so each case counts only the requests
        // added since this point.
        const qsizetype before = engine.calls(QStringLiteral("ask")).size();
        model->setQuestion(c.question);
        QCoro::waitFor(model->send());
        EXPECT_EQ(engine.calls(QStringLiteral("ask")).size() - before, c.sent ? 1 : 0) << c.name;
    }
}

TEST_F(ModelFixture, SendRefusesWhileBusy) {
    connect();
    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
    model->setQuestion(QStringLiteral("First"));
    QCoro::waitFor(model->send());
    // Without this the second send might be refused, or accepted, for some other reason than the
    // running job.
    ASSERT_TRUE(model->busy());
    model->setQuestion(QStringLiteral("Second"));
    QCoro::waitFor(model->send());
    EXPECT_EQ(engine.calls(QStringLiteral("ask")).size(), 1);
}

// A repeated id marks the second ask as the same question after a timeout, when the sender cannot
// know whether the first one arrived. Setting the same text again must not renew the id; changing
// even the end of the text must.
TEST_F(ModelFixture, AQuestionSentAgainUnchangedKeepsItsRequestId) {
    // The empty list leaves nothing selected, which is why the request below carries no
    // conversation_id.
    connect({}, {project(QStringLiteral("p1"), QStringLiteral("Alpha"))});
    model->setScope(QStringLiteral("p1"));
    engine.answer(QStringLiteral("ask"), BridgeError::timeout());
    model->setQuestion(QStringLiteral("  What changed?\n"));
    QCoro::waitFor(model->send());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->failure()->code, QStringLiteral("backend-timeout"));
    model->setQuestion(QStringLiteral("  What changed?\n"));
    QCoro::waitFor(model->send());
    model->setQuestion(QStringLiteral("  What changed?!"));
    QCoro::waitFor(model->send());

    const QList<FakeEngine::Call> asks = engine.calls(QStringLiteral("ask"));
    ASSERT_EQ(asks.size(), 3);
    const TextMap& first = asks.at(0).request;
    // The text travels exactly as typed, with its leading spaces and newline. Blanks matter only
    // when deciding whether there is a question at all.
    EXPECT_EQ(first.value(QStringLiteral("question")), QStringLiteral("  What changed?\n"));
    EXPECT_EQ(first.value(QStringLiteral("project_id")), QStringLiteral("p1"));
    EXPECT_FALSE(first.contains(QStringLiteral("conversation_id")));
    EXPECT_EQ(asks.at(1).request.value(QStringLiteral("request_id")),
              first.value(QStringLiteral("request_id")));
    EXPECT_NE(asks.at(2).request.value(QStringLiteral("request_id")),
              first.value(QStringLiteral("request_id")));
}

TEST_F(ModelFixture, AnAcceptedQuestionInANewConversationSelectsItAndPolls) {
    connect();
    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c9"), QStringLiteral("j1")));
    // The refresh that follows the accepted ask must list c9, or the new selection would be
    // replaced as one that has left the list.
    engine.answer(QStringLiteral("status"),
                  readyStatus({entry(QStringLiteral("c9"), QStringLiteral("Nine"))}));
    model->setQuestion(QStringLiteral("What changed?"));
    QCoro::waitFor(model->send());
    EXPECT_EQ(model->selected(), QStringLiteral("c9"));
    EXPECT_EQ(model->conversations().size(), 1);
    EXPECT_EQ(model->question(), QString());
    EXPECT_EQ(model->job(), QStringLiteral("j1"));
    EXPECT_TRUE(model->busy());
    EXPECT_TRUE(engine.calls(QStringLiteral("get")).isEmpty())
        << "the window loads a new selection";
    EXPECT_EQ(clock->sleepers(), 1) << "the poller waits for its first request";
}

// Here the reply names the conversation already on show, so the selection does not change and the
// send itself has to fetch the transcript with the new turn.
TEST_F(ModelFixture, AnAcceptedQuestionInTheSelectedConversationReloadsIt) {
    connect({entry(QStringLiteral("c1"), QStringLiteral("One"))});
    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
    // The working turn carries the same job as the ask's reply. Both the load and the send ask for
    // a poller on j1, and only one may be running.
    engine.answer(QStringLiteral("get"),
                  transcript({workingTurn(QStringLiteral("r1"), QStringLiteral("j1"))}));
    model->setQuestion(QStringLiteral("What changed?"));
    QCoro::waitFor(model->send());
    EXPECT_EQ(engine.calls(QStringLiteral("ask"))
                  .first()
                  .request.value(QStringLiteral("conversation_id")),
              QStringLiteral("c1"));
    EXPECT_EQ(engine.calls(QStringLiteral("get")).size(), 1);
    EXPECT_EQ(model->turns().size(), 1);
    EXPECT_EQ(clock->sleepers(), 1) << "one poller, started by the load and kept by the send";
}

TEST_F(ModelFixture, AReplyWithoutTheJobIsAnInvalidResponse) {
    connect();
    engine.answer(QStringLiteral("ask"),
                  QJsonObject{{QStringLiteral("conversation_id"), QStringLiteral("c1")}});
    model->setQuestion(QStringLiteral("What changed?"));
    QCoro::waitFor(model->send());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->failure()->code, QStringLiteral("backend-invalid-response"));
    // The draft is kept because nothing was accepted, so the user can send it again. An accepted
    // ask empties it.
    EXPECT_EQ(model->question(), QStringLiteral("What changed?"));
}

TEST_F(ModelFixture, AnAskReplyAfterAnEngineChangeIsDropped) {
    connect();
    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c1"), QStringLiteral("j1")));
    engine.hold(QStringLiteral("ask"));
    model->setQuestion(QStringLiteral("What changed?"));
    auto sending = model->send();
    // Lets the send reach the held ask, so that the engine changes while the reply is outstanding
    // and not before the request.
    settle();
    changeEngine();
    engine.release();
    QCoro::waitFor(sending);
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->job(), std::nullopt);
    EXPECT_EQ(model->selected(), std::nullopt);
    // A sleeper here would be a poller following the old engine's job on the new engine.
    EXPECT_EQ(clock->sleepers(), 0);
}

TEST_F(ModelFixture, AWorkingTurnWithoutAJobEndsTheBusyState) {
    connect({entry(QStringLiteral("c1"), QStringLiteral("One"))});
    engine.answer(QStringLiteral("get"),
                  transcript({workingTurn(QStringLiteral("r1"), QStringLiteral("j1"))}));
    QCoro::waitFor(model->load(QStringLiteral("c1")));
    // The first load must have started a job, or the checks below would pass without anything
    // being stopped.
    ASSERT_TRUE(model->busy());
    // The jobless turn comes first and a later one names j2. The job still ends up empty, so the
    // model does not go on to adopt the later turn's job.
    QJsonObject jobless = workingTurn(QStringLiteral("r1"), {});
    jobless.remove(QStringLiteral("job_id"));
    engine.answer(QStringLiteral("get"),
                  transcript({jobless, workingTurn(QStringLiteral("r2"), QStringLiteral("j2"))}));
    QCoro::waitFor(model->load(QStringLiteral("c1")));
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->job(), std::nullopt);
    // Time has to pass for this check: a poller left over from j1 would wake and send a job
    // request.
    clock->advance(std::chrono::seconds(2));
    EXPECT_TRUE(engine.calls(QStringLiteral("job")).isEmpty()) << "the poller was stopped";
}

TEST_F(ModelFixture, ALoadWhileTheAskWaitsAndAFailedStatusRefreshLeaveTheSendAlone) {
    connect({entry(QStringLiteral("c1"), QStringLiteral("One"))});
    // The loaded transcript holds only a finished turn, which alone would mean not busy. The
    // pending send has to outweigh it.
    engine.answer(QStringLiteral("get"), transcript({doneTurn(QStringLiteral("r1"))}));
    engine.answer(QStringLiteral("ask"), accepted(QStringLiteral("c9"), QStringLiteral("j1")));
    engine.hold(QStringLiteral("ask"));
    model->setQuestion(QStringLiteral("What changed?"));
    auto sending = model->send();
    settle();
    QCoro::waitFor(model->load(QStringLiteral("c1")));
    EXPECT_TRUE(model->busy()) << "a load does not end a send that waits for its reply";

    // Set after the load and before the release, so it meets the refresh that follows the accepted
    // ask. That failure must not be reported, since the question itself got through.
    engine.answer(QStringLiteral("status"), BridgeError::timeout());
    engine.release();
    QCoro::waitFor(sending);
    EXPECT_EQ(model->failure(), std::nullopt);
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->selected(), QStringLiteral("c9"));
    EXPECT_EQ(clock->sleepers(), 1) << "the poller follows the job";
}

} // namespace
} // namespace tarnwick
