/*
 * Drives the model's selection through a fake engine and checks which conversation is current,
 * which requests go out and which turns stay on show. A refreshed list may keep, replace or clear
 * the selection, and a kept one is loaded again. The tests set the fake's answers before the call
 * that uses them. Where timing matters they hold a request, let the coroutine reach it, change the
 * state and then release it.
 */
#include "ModelFixture.h"

namespace tarnwick {
namespace {

const QJsonArray threeConversations{entry(QStringLiteral("c1"), QStringLiteral("One")),
                                    entry(QStringLiteral("c2"), QStringLiteral("Two")),
                                    entry(QStringLiteral("c3"), QStringLiteral("Three"))};

TEST_F(ModelFixture, RefreshKeepsLoadsOrReplacesTheSelection) {
    engine.answer(QStringLiteral("get"), transcript({doneTurn(QStringLiteral("r1"))}));
    connect(threeConversations);
    EXPECT_EQ(model->selected(), QStringLiteral("c1"));
    EXPECT_TRUE(engine.calls(QStringLiteral("get")).isEmpty()) << "the window loads a new choice";

    // c2 is in the refreshed list, so it stays selected and its transcript is fetched. The newly
    // chosen c1 above caused no such request.
    model->setSelected(QStringLiteral("c2"));
    connect(threeConversations);
    ASSERT_EQ(engine.calls(QStringLiteral("get")).size(), 1);
    EXPECT_EQ(engine.calls(QStringLiteral("get")).first().request.value(QStringLiteral("id")),
              QStringLiteral("c2"));
    EXPECT_EQ(model->turns().size(), 1);

    // c2 has left the list, so the selection falls to the first entry that remains.
    connect({entry(QStringLiteral("c3"), QStringLiteral("Three"))});
    EXPECT_EQ(model->selected(), QStringLiteral("c3"));

    connect({});
    EXPECT_EQ(model->selected(), std::nullopt);
    EXPECT_TRUE(model->turns().isEmpty());
}

TEST_F(ModelFixture, SelectAdjacentClampsToTheList) {
    connect(threeConversations);
    struct Case {
        std::optional<QString> from;
        int offset;
        QString expected;
    };
    // With no selection, a positive offset enters at the first entry, while zero or a negative one
    // enters at the last. An id that is not listed counts as no selection, so "gone" with 1 gives
    // c1. Otherwise the index is clamped: c2 is at 1, and 1 + 5 = 6 becomes 2, which is c3.
    const Case cases[] = {
        {std::nullopt, 1, QStringLiteral("c1")},
        {std::nullopt, -1, QStringLiteral("c3")},
        {std::nullopt, 0, QStringLiteral("c3")},
        {QStringLiteral("c3"), 1, QStringLiteral("c3")},
        {QStringLiteral("c1"), -1, QStringLiteral("c1")},
        {QStringLiteral("c1"), 1, QStringLiteral("c2")},
        {QStringLiteral("gone"), 1, QStringLiteral("c1")},
        {QStringLiteral("c2"), 5, QStringLiteral("c3")},
    };
    for (const Case& c : cases) {
        model->setSelected(c.from);
        model->selectAdjacent(c.offset);
        EXPECT_EQ(model->selected(), c.expected)
            << c.from.value_or(QStringLiteral("none")).toStdString() << " " << c.offset;
    }
}

TEST_F(ModelFixture, NewConversationStartsEmpty) {
    engine.answer(QStringLiteral("get"), transcript({doneTurn(QStringLiteral("r1"))}));
    connect(threeConversations);
    QCoro::waitFor(model->load(QStringLiteral("c1")));
    // Taken before the failure is set, so the final check shows that the failure and the reset
    // together raise the revision by one.
    const int revision = model->revision();
    model->fail(std::make_exception_ptr(BridgeError::timeout()));
    model->newConversation();
    EXPECT_EQ(model->selected(), std::nullopt);
    EXPECT_TRUE(model->turns().isEmpty());
    EXPECT_EQ(model->failure(), std::nullopt);
    EXPECT_EQ(model->revision(), revision + 1);
}

TEST_F(ModelFixture, ALoadForAConversationNoLongerSelectedIsDropped) {
    connect(threeConversations);
    engine.answer(QStringLiteral("get"), transcript({doneTurn(QStringLiteral("r1"))}));
    engine.hold(QStringLiteral("get"));
    auto loading = model->load(QStringLiteral("c1"));
    // The load must be waiting on the held reply before the selection moves; otherwise the late
    // reply would not be tested.
    settle();
    model->setSelected(QStringLiteral("c2"));
    engine.release();
    QCoro::waitFor(loading);
    EXPECT_TRUE(model->turns().isEmpty());
    EXPECT_EQ(model->revision(), 0);
}

TEST_F(ModelFixture, DeletingClearsOnlyTheSelectedConversation) {
    connect(threeConversations);
    engine.answer(QStringLiteral("get"), transcript({doneTurn(QStringLiteral("r1"))}));
    QCoro::waitFor(model->load(QStringLiteral("c1")));

    // Deleting refreshes the status afterwards, so this list is what the model sees next. c1 must
    // remain in it, or the refresh itself would change the selection.
    engine.answer(QStringLiteral("status"),
                  readyStatus({entry(QStringLiteral("c1"), QStringLiteral("One"))}));
    QCoro::waitFor(model->deleteConversation(QStringLiteral("c3")));
    EXPECT_EQ(model->selected(), QStringLiteral("c1"));
    EXPECT_EQ(model->turns().size(), 1);

    std::optional<QString> selectedAtRefresh;
    engine.answer(QStringLiteral("status"), readyStatus({}));
    // Holding the status stops the deletion between the engine's consent and the refresh. The
    // state is sampled there because the empty list would clear it anyway and hide a missing
    // clear.
    engine.hold(QStringLiteral("status"));
    auto deleting = model->deleteConversation(QStringLiteral("c1"));
    settle();
    selectedAtRefresh = model->selected();
    const bool turnsClearedBeforeRefresh = model->turns().isEmpty();
    engine.release();
    QCoro::waitFor(deleting);
    EXPECT_EQ(selectedAtRefresh, std::nullopt);
    EXPECT_TRUE(turnsClearedBeforeRefresh);
    EXPECT_EQ(engine.calls(QStringLiteral("delete")).last().request.value(QStringLiteral("id")),
              QStringLiteral("c1"));
}

TEST_F(ModelFixture, AFailedDeleteKeepsEverything) {
    connect(threeConversations);
    engine.answer(QStringLiteral("delete"),
                  BridgeError::backend(QStringLiteral("unknown-conversation")));
    QCoro::waitFor(model->deleteConversation(QStringLiteral("c1")));
    EXPECT_EQ(model->selected(), QStringLiteral("c1"));
    EXPECT_EQ(model->failure()->code, QStringLiteral("unknown-conversation"));
    // The one status request comes from connecting; a failed delete adds no refresh.
    EXPECT_EQ(engine.calls(QStringLiteral("status")).size(), 1);
}

} // namespace
} // namespace tarnwick
