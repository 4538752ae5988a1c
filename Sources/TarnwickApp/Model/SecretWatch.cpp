#include "TarnwickApp/Model/Model.h"

#include "TarnwickApp/Model/Lookup.h"

#include "TarnwickCore/Secrets/SecretText.h"
#include "TarnwickCore/Secrets/Wipe.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>

namespace tarnwick {
namespace {

const QString unavailableReason = QStringLiteral("phrase-store-unavailable");
const QString secretWindow = QStringLiteral("secret");

// The secret-prompt failures worded here; their detail is never shown.
const QHash<QString, QString>& secretTexts() {
    static const QHash<QString, QString> texts = {
        {QStringLiteral("client-unverified"),
         QStringLiteral("Only Tarnwick's own signed app can answer a secret request.")},
        {QStringLiteral("request-closed"), QStringLiteral("This request is no longer waiting.")},
        {QStringLiteral("engine-untrusted"),
         QStringLiteral("Tarnwick takes a key only through the engine inside its own signed app, "
                        "and this app has none yet. Store a key yourself with vault.py put in "
                        "your own shell.")},
        {QStringLiteral("value-empty"), QStringLiteral("The key is empty. Nothing was saved.")},
        {QStringLiteral("value-multiline"), QStringLiteral("The key must be one line.")},
        {QStringLiteral("value-unchanged"),
         QStringLiteral("This is the value the slot already holds. Nothing was saved.")},
        {QStringLiteral("slot-filled-now"),
         QStringLiteral("The slot was filled after the agent asked. Nothing was saved; the agent "
                        "can ask again to replace it.")},
        {QStringLiteral("not-stored"),
         QStringLiteral("The key was not saved. Check that it is one line, then try again.")},
    };
    return texts;
}

bool holds(const QList<SecretRequest>& requests, const QString& requestId) {
    return std::any_of(requests.begin(), requests.end(),
                       [&requestId](const SecretRequest& r) { return r.requestId == requestId; });
}

} // namespace

void Model::setOpenWindow(WindowOpener opener) {
    openWindow_ = std::move(opener);
}

void Model::startSecretWatch() {
    // Once per run, however often the dashboard window is shown.
    if (secretWatch_)
        return;
    secretWatch_ = watchSecrets(QPointer<Model>(this), clock_);
}

// Nothing cancels the watch; it ends only with the model. The pause follows each pass, so
// passes never overlap and a slow one only delays the next.
QCoro::Task<> Model::watchSecrets(QPointer<Model> model, std::shared_ptr<Clock> clock) {
    while (model) {
        co_await model->readSecretRequests();
        co_await clock->sleep(secretWatchPause, {});
    }
}

QCoro::Task<> Model::readSecretRequests() {
    // The engine's worker reads the store as soon as the list came, which spares a hand-over
    // to another thread and back; through a transport it is read here.
    const auto stage = std::make_shared<std::optional<SecretPromptStage>>();
    const Reply reply =
        co_await secretAttempt(*SecretRequest::input(QStringLiteral("list")), stageOfListed(stage));
    // Any failure ends the pass quietly: a later pass tries again.
    std::optional<QList<SecretRequest>> listed =
        reply.error ? std::nullopt : SecretRequest::list(reply.object);
    if (!listed)
        co_return;
    if (!*stage) {
        SecretPromptStage read = co_await storedStage();
        *stage = std::move(read);
    }
    assign(secretStage_, std::move(**stage), &Model::secretStageChanged);
    // A locked keyring is not an unusable one: the requests wait, and the window says why,
    // until the person unlocks it.
    if (secretStage_.kind() == SecretPromptStage::Kind::unavailable) {
        // Without a phrase no prompt can be trusted, so the engine is told at once.
        co_await answerUnavailable(*listed);
        assign(secretRequests_, QList<SecretRequest>(), &Model::secretRequestsChanged);
        co_return;
    }
    const bool fresh = std::any_of(listed->begin(), listed->end(), [this](const SecretRequest& r) {
        return !holds(secretRequests_, r.requestId);
    });
    assign(secretRequests_, std::move(*listed), &Model::secretRequestsChanged);
    if (fresh && openWindow_)
        openWindow_(secretWindow);
}

QCoro::Task<> Model::answerUnavailable(QList<SecretRequest> requests) {
    for (const SecretRequest& request : requests) {
        const std::optional<TextMap> map = SecretRequest::input(
            QStringLiteral("unavailable"), request.requestId, std::nullopt, unavailableReason);
        // A failure is left alone: the engine is told again in the next pass while it still
        // lists the request.
        co_await secretAttempt(*map);
    }
}

QCoro::Task<> Model::answerSecret(SecretRequest request, std::optional<QString> value) {
    // The key, and the request map that shares its characters, do not outlive the answer.
    const auto wiping = qScopeGuard([&value] {
        if (value)
            wipe(*value);
    });
    const std::optional<TextMap> map =
        value ? SecretRequest::input(QStringLiteral("store"), request.requestId, value)
              : SecretRequest::input(QStringLiteral("decline"), request.requestId);
    if (!map || secretBusy_)
        co_return;
    assign(secretBusy_, true, &Model::secretBusyChanged);
    const std::exception_ptr error = (co_await secretAttempt(*map)).error;
    if (!error) {
        assign(secretFailure_, std::nullopt, &Model::secretFailureChanged);
        dropSecretRequest(request.requestId);
    } else {
        Failure failure = failureOf(error);
        if (failure.code == QStringLiteral("request-closed"))
            dropSecretRequest(request.requestId);
        assign(secretFailure_, std::optional(std::move(failure)), &Model::secretFailureChanged);
    }
    assign(secretBusy_, false, &Model::secretBusyChanged);
}

// By identifier, on the list as it is now: a watch pass may have replaced it meanwhile.
void Model::dropSecretRequest(const QString& requestId) {
    QList<SecretRequest> kept = secretRequests_;
    kept.removeIf([&requestId](const SecretRequest& r) { return r.requestId == requestId; });
    assign(secretRequests_, std::move(kept), &Model::secretRequestsChanged);
}

QString Model::secretMessage(const Failure& failure) const {
    const auto text = secretTexts().constFind(failure.code);
    if (text == secretTexts().constEnd())
        return message(failure.code, failure.detail);
    return Lookup{languageCode()}.plain(*text);
}

} // namespace tarnwick
