/*
 * Checks how errors become Failure values and how engine replies reach the caller.
 * Model::failureOf turns a thrown error into a code with an optional detail, and the model tests
 * look at what fail, call and secretCall do around it. failureOfTask joins the two: it runs a
 * task, catches what it throws and gives back the mapped Failure. The last test sends replyObject
 * bodies of two sizes, so that both ways of parsing must agree.
 */
#include "ModelFixture.h"

#include "TarnwickApp/Model/ReplyObject.h"

#include <stdexcept>

namespace tarnwick {
namespace {

// The failure a task ends with, if any; waiting on a throwing task directly never returns.
template <typename T> std::optional<Failure> failureOfTask(QCoro::Task<T> task) {
    // The task is a parameter and not a capture, so it lives in the coroutine's own frame while
    // the coroutine is suspended.
    const auto caught = [](QCoro::Task<T> inner) -> QCoro::Task<std::optional<Failure>> {
        std::exception_ptr error;
        try {
            co_await inner;
        } catch (...) {
            error = std::current_exception();
        }
        // error stays null when the task finishes, and the task's result is dropped, so success
        // gives nullopt.
        co_return error ? std::optional(Model::failureOf(error)) : std::nullopt;
    };
    return QCoro::waitFor(caught(std::move(task)));
}

struct FailureCase {
    const char* name;
    // An exception_ptr lets one table hold errors of unrelated types, such as BridgeError beside
    // std::runtime_error.
    std::exception_ptr error;
    Failure expected;
};

TEST(FailureOf, TurnsEveryErrorIntoACodeAndDetail) {
    const FailureCase cases[] = {
        {"engine code",
         std::make_exception_ptr(BridgeError::backend(QStringLiteral("budget-reached"))),
         {QStringLiteral("budget-reached"), std::nullopt}},
        {"failed without a line",
         std::make_exception_ptr(BridgeError::failed({})),
         {QStringLiteral("backend-failed"), std::nullopt}},
        {"missing engine",
         std::make_exception_ptr(BridgeError::missing(QStringLiteral("/x/engine"))),
         {QStringLiteral("backend-missing"), QStringLiteral("/x/engine")}},
        {"other error",
         std::make_exception_ptr(std::runtime_error("disk on fire")),
         {QStringLiteral("backend-failed"), QStringLiteral("disk on fire")}},
    };
    for (const FailureCase& c : cases)
        EXPECT_EQ(Model::failureOf(c.error), c.expected) << c.name;
}

TEST_F(ModelFixture, FailClearsTheScopeOnlyForAnUnknownProject) {
    model->setScope(QStringLiteral("alpha"));
    model->fail(std::make_exception_ptr(BridgeError::backend(QStringLiteral("budget-reached"))));
    EXPECT_EQ(model->scope(), QStringLiteral("alpha"));
    // budget-reached left alpha selected; unknown-project empties the scope, while the failure
    // itself is kept.
    model->fail(std::make_exception_ptr(BridgeError::backend(QStringLiteral("unknown-project"))));
    EXPECT_EQ(model->scope(), QString());
    EXPECT_EQ(model->failure()->code, QStringLiteral("unknown-project"));
}

TEST_F(ModelFixture, CallReturnsTheTransportsObject) {
    const QJsonObject reply{{QStringLiteral("anything"), 1}};
    engine.answer(QStringLiteral("dashboard"), reply);
    EXPECT_EQ(QCoro::waitFor(model->call(QStringLiteral("dashboard"), {}, 20)), reply);
    ASSERT_EQ(engine.calls().size(), 1);
}

TEST_F(ModelFixture, SecretCallNeedsTheTrustedEngineEvenWithATransport) {
    EXPECT_EQ(failureOfTask(model->secretCall({})),
              (Failure{QStringLiteral("engine-untrusted"), std::nullopt}));
    // No recorded call means that the refusal came before the transport was used, not from a
    // reply.
    EXPECT_TRUE(engine.calls().isEmpty());

    secretEngine = QStringLiteral("/opt/app/engine");
    engine.answer(QStringLiteral("secret"),
                  QJsonObject{{QStringLiteral("requests"), QJsonArray()}});
    QCoro::waitFor(model->secretCall({{QStringLiteral("op"), QStringLiteral("list")}}));
    ASSERT_EQ(engine.calls(QStringLiteral("secret")).size(), 1);
    const std::optional<Backend> backend = QCoro::waitFor(model->secretBackend());
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->executable, QStringLiteral("/opt/app/engine"));
}

// Small replies are parsed in place and large ones on a worker thread, with the same outcome.
TEST(ReplyObject, AcceptsOnlyAnObject) {
    // Trailing spaces are legal JSON, so they raise the size without changing the value: the 7
    // bytes of {"a":1} become replyParsedInPlace + 7.
    const QByteArray padding(replyParsedInPlace, ' ');
    for (const QByteArray& pad : {QByteArray(), padding}) {
        const std::string size = std::to_string(pad.size());
        EXPECT_EQ(QCoro::waitFor(replyObject("{\"a\":1}" + pad)).value(QStringLiteral("a")), 1)
            << size;
        // [] parses but is no object, hence backend-invalid-response; {oops does not parse at all,
        // hence backend-failed with a detail.
        EXPECT_EQ(failureOfTask(replyObject("[]" + pad))->code,
                  QStringLiteral("backend-invalid-response"))
            << size;
        const std::optional<Failure> unparsable = failureOfTask(replyObject("{oops" + pad));
        EXPECT_EQ(unparsable->code, QStringLiteral("backend-failed")) << size;
        EXPECT_TRUE(unparsable->detail) << size;
    }
}

} // namespace
} // namespace tarnwick
