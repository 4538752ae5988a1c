/*
 * Checks how one status reply becomes the model's connection, readiness, failure and lists. Being
 * connected and being ready are separate: a reply that reports a missing provider or model still
 * connects. Each refresh replaces what the last one left, including an earlier failure and a scope
 * whose project has gone. A reply that belongs to a previous engine must change none of this.
 */
#include "ModelFixture.h"

namespace tarnwick {
namespace {

// Changes are laid over a status that is ready, so each case states only what differs. An empty
// failure means the refresh must leave none behind.
struct ReadinessCase {
    const char* name;
    QJsonObject changes;
    bool ready;
    std::optional<QString> modelState;
    std::optional<Failure> failure;
};

// The status is taken by value, so the caller's object stays untouched. An existing key is
// overwritten and a new one is added, but a key cannot be removed this way.
QJsonObject merged(QJsonObject status, const QJsonObject& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it)
        status.insert(it.key(), it.value());
    return status;
}

TEST_F(ModelFixture, StatusDecidesReadinessAndItsFailure) {
    const QString noModel = QStringLiteral("no-model");
    // The order of the checks shows in "agent off": the provider is missing too, but the agent's
    // failure wins. An absent model_status is read as no-model. Flags of the wrong type fall on
    // different sides: the string "no" for the model does not block readiness, while the number 1
    // for the agent counts as off. Empty provider words give no detail rather than an empty one.
    const ReadinessCase cases[] = {
        {"ready", {}, true, std::nullopt, std::nullopt},
        {"agent off",
         {{QStringLiteral("agent_enabled"), false}, {QStringLiteral("provider_configured"), false}},
         false,
         std::nullopt,
         Failure{QStringLiteral("agent-disabled"), std::nullopt}},
        {"no provider, with words",
         {{QStringLiteral("provider_configured"), false},
          {QStringLiteral("provider_status"), QStringLiteral("no key")}},
         false,
         std::nullopt,
         Failure{QStringLiteral("provider-unconfigured"), QStringLiteral("no key")}},
        {"no provider, empty words",
         {{QStringLiteral("provider_configured"), false},
          {QStringLiteral("provider_status"), QString()}},
         false,
         std::nullopt,
         Failure{QStringLiteral("provider-unconfigured"), std::nullopt}},
        {"no model, no status",
         {{QStringLiteral("model_configured"), false}},
         false,
         noModel,
         Failure{QStringLiteral("model-unconfigured"), std::nullopt}},
        {"no budget",
         {{QStringLiteral("model_configured"), false},
          {QStringLiteral("model_status"), QStringLiteral("no-budget")}},
         false,
         QStringLiteral("no-budget"),
         Failure{QStringLiteral("budget-unset"), std::nullopt}},
        {"model flag not a Boolean",
         {{QStringLiteral("model_configured"), QStringLiteral("no")}},
         true,
         std::nullopt,
         std::nullopt},
        {"agent flag not a Boolean",
         {{QStringLiteral("agent_enabled"), 1}},
         false,
         std::nullopt,
         Failure{QStringLiteral("agent-disabled"), std::nullopt}},
    };
    for (const ReadinessCase& c : cases) {
        // Plants an old failure before each refresh. The ready case then proves that a good status
        // clears it, and the others that it is replaced.
        model->fail(std::make_exception_ptr(BridgeError::timeout()));
        engine.answer(QStringLiteral("status"), merged(readyStatus(), c.changes));
        QCoro::waitFor(model->refresh());
        EXPECT_TRUE(model->connected()) << c.name;
        EXPECT_FALSE(model->connecting()) << c.name;
        EXPECT_EQ(model->ready(), c.ready) << c.name;
        EXPECT_EQ(model->modelState(), c.modelState) << c.name;
        EXPECT_EQ(model->failure(), c.failure) << c.name;
    }
}

TEST_F(ModelFixture, StatusListsReadLeniently) {
    struct Case {
        const char* name;
        QJsonValue conversations;
        QList<Conversation> expected;
    };
    // One number among the entries empties the whole list, but an object whose id has the wrong
    // type is only left out: of three objects, two remain. An entry without a title shows its id
    // instead, so c2 is named c2.
    const Case cases[] = {
        {"absent", QJsonValue(), {}},
        {"not a list", QStringLiteral("c1"), {}},
        {"mixed with numbers",
         QJsonArray{entry(QStringLiteral("c1"), QStringLiteral("One")), 7},
         {}},
        {"entries",
         QJsonArray{entry(QStringLiteral("c1"), QStringLiteral("One")),
                    QJsonObject{{QStringLiteral("id"), 5}},
                    QJsonObject{{QStringLiteral("id"), QStringLiteral("c2")}}},
         {{QStringLiteral("c1"), QStringLiteral("One")},
          {QStringLiteral("c2"), QStringLiteral("c2")}}},
    };
    for (const Case& c : cases) {
        QJsonObject status = readyStatus();
        status.remove(QStringLiteral("conversations"));
        if (!c.conversations.isUndefined())
            status.insert(QStringLiteral("conversations"), c.conversations);
        engine.answer(QStringLiteral("status"), status);
        QCoro::waitFor(model->refresh());
        EXPECT_EQ(model->conversations(), c.expected) << c.name;
    }
}

TEST_F(ModelFixture, ProjectsTakeTheirNameAndAStaleScopeIsCleared) {
    // The second project has no name, so its id stands in for one.
    connect({}, {project(QStringLiteral("p1"), QStringLiteral("Alpha")),
                 QJsonObject{{QStringLiteral("id"), QStringLiteral("p2")}}});
    EXPECT_EQ(model->projects(),
              (QList<Conversation>{{QStringLiteral("p1"), QStringLiteral("Alpha")},
                                   {QStringLiteral("p2"), QStringLiteral("p2")}}));
    model->setScope(QStringLiteral("p2"));
    // The scope is matched by id. p2 stays chosen although its name has changed to Beta and p1 has
    // gone.
    connect({}, {project(QStringLiteral("p2"), QStringLiteral("Beta"))});
    EXPECT_EQ(model->scope(), QStringLiteral("p2"));
    connect({}, {project(QStringLiteral("p1"), QStringLiteral("Alpha"))});
    EXPECT_EQ(model->scope(), QString());
}

TEST_F(ModelFixture, AFailedRefreshDisconnects) {
    // Connects first so that the refresh has a version and a ready state to take away; a fresh
    // model would pass these checks without any reset.
    connect();
    engine.answer(QStringLiteral("status"), BridgeError::missing(QStringLiteral("/no/engine")));
    QCoro::waitFor(model->refresh());
    EXPECT_FALSE(model->connected());
    EXPECT_FALSE(model->ready());
    EXPECT_FALSE(model->connecting());
    EXPECT_EQ(model->version(), QString());
    // The path that was tried travels with the failure as its detail, next to the code.
    EXPECT_EQ(model->failure(),
              (Failure{QStringLiteral("backend-missing"), QStringLiteral("/no/engine")}));
}

TEST_F(ModelFixture, AStatusReplyAfterAnEngineChangeChangesNothing) {
    engine.hold(QStringLiteral("status"));
    auto refreshing = model->refresh();
    // The old engine's request must be under way before the change, and the connecting flag
    // confirms that it is.
    settle();
    EXPECT_TRUE(model->connecting());
    // This is what the new engine's own status request meets. Its failure has to survive the late
    // reply, which is why the last check looks for /other/engine.
    engine.answer(QStringLiteral("status"), BridgeError::missing(QStringLiteral("/other/engine")));
    changeEngine();
    // The held reply of the old engine arrives only now, and would connect.
    engine.answer(QStringLiteral("status"),
                  readyStatus({entry(QStringLiteral("c1"), QStringLiteral("One"))}));
    engine.release();
    QCoro::waitFor(refreshing);
    EXPECT_FALSE(model->connected());
    EXPECT_TRUE(model->conversations().isEmpty());
    EXPECT_EQ(model->version(), QString());
    EXPECT_EQ(model->failure(),
              (Failure{QStringLiteral("backend-missing"), QStringLiteral("/other/engine")}));
}

} // namespace
} // namespace tarnwick
