/*
 * Carries engine actions from the model to a reply, and keeps published fields in step with their
 * change signals. An action runs through call or secretCall, which use the injected transport if
 * there is one and a Backend otherwise, then turn the bytes into a JSON object. The attempt
 * functions wrap those two in outcome, so an error comes back as a value that fail can publish.
 * Code that touches the model after a wait first checks through a QPointer that it still exists.
 */
#include "TarnwickApp/Model/Model.h"

#include "TarnwickApp/Model/OffThread.h"
#include "TarnwickApp/Model/ReplyObject.h"

namespace tarnwick {

// The macro must expand to a string literal, since QStringLiteral builds its data at compile time.
const QString Model::installGuide = QStringLiteral(TARNWICK_INSTALL_GUIDE);

Model::Model(std::shared_ptr<Defaults> defaults, std::optional<Transport> transport,
             PreferredLanguages preferredLanguages, std::shared_ptr<PhraseStore> phraseStore,
             std::shared_ptr<Clock> clock, SecretEngineLookup secretEngine)
    : preferredLanguages_(std::move(preferredLanguages)), phraseStore_(std::move(phraseStore)),
      secretEngine_(std::move(secretEngine)), defaults_(std::move(defaults)),
      transport_(std::move(transport)), clock_(std::move(clock)) {
    const Installation installation = configured(*defaults_);
    // The edited and active pairs start equal. Engine calls below read only the active pair, so
    // setExecutable and setWorkspace do not redirect them.
    executable_ = activeExecutable_ = installation.executable;
    workspace_ = activeWorkspace_ = installation.workspace;
    // An absent key stays nullopt, which keeps "never stored" distinct from a stored false.
    const std::optional<QJsonValue> legacy = defaults_->value(QStringLiteral("russian"));
    language_ = Localization::choice(defaults_->value(QStringLiteral("language")),
                                     legacy ? std::optional(legacy->toBool()) : std::nullopt);
    // Must come last: derive reads each value at once as its baseline for later comparisons, so
    // the language has to be loaded by then.
    deriveValues();
}

void Model::deriveValues() {
    // The list has to name the signal of each property the value depends on; a change behind an
    // unlisted signal is not noticed until a listed one fires.
    derive(&Model::sendBlocked, &Model::sendBlockedChanged,
           {&Model::connectedChanged, &Model::agentEnabledChanged,
            &Model::providerConfiguredChanged, &Model::modelStateChanged, &Model::questionChanged,
            &Model::languageChanged});
    // If the value stays false while the question goes from "a" to "ab", questionChanged fires but
    // questionBlankChanged does not.
    derive(&Model::questionBlank, &Model::questionBlankChanged, {&Model::questionChanged});
    derive(&Model::canStartServer, &Model::canStartServerChanged,
           {&Model::dashboardModeChanged, &Model::dashboardWorkingChanged});
    derive(&Model::languageCode, &Model::languageCodeChanged, {&Model::languageChanged});
}

Model::~Model() {
    stopPolling();
}

QCoro::Task<QJsonObject> Model::call(QString action, TextMap request, double timeout,
                                     std::stop_token stop) {
    // The transport receives neither timeout nor stop; these two act only on the Backend path.
    if (transport_) {
        // A copy, so that the transport outlives this wait whatever happens to the model.
        const Transport transport = *transport_;
        co_return co_await transport(action, request);
    }
    // The paths are copied before the first wait and nothing after it reads a member, so no
    // release check is needed here.
    const Backend backend{activeExecutable_, activeWorkspace_};
    const QByteArray bytes = co_await backend.call(action, request, timeout, stop);
    co_return co_await replyObject(bytes);
}

QCoro::Task<QJsonObject> Model::secretCall(TextMap request, Backend::AfterReply after) {
    if (transport_) {
        // Only the presence of an engine matters on this path, and `after` is not run. If the
        // model goes away during the lookup, this throws ModelReleased before transport_ is read.
        if (!co_await secretBackend())
            throw untrustedEngine();
        const Transport transport = *transport_;
        co_return co_await transport(QStringLiteral("secret"), request);
    }
    // The engine is found and its signature checked on the call's own worker, right before
    // it starts.
    std::function<Backend()> find = [lookup = secretEngine_, workspace = activeWorkspace_] {
        // Uses the captured copies, because a worker thread must not read the model's members.
        const std::optional<TrustedEngine> engine = lookup();
        if (!engine)
            throw untrustedEngine();
        return Backend{engine->path, workspace, engine->file};
    };
    // Named: the compiler mishandles temporaries inside a co_await expression.
    QCoro::Task<QByteArray> call = Backend::callFound(std::move(find), QStringLiteral("secret"),
                                                      request, secretTimeout, std::move(after));
    const QByteArray bytes = co_await std::move(call);
    co_return co_await replyObject(bytes);
}

QCoro::Task<std::optional<Backend>> Model::secretBackend() {
    // Checking the bundle's signature takes time, so it runs off the main thread.
    const QPointer<Model> self(this);
    // Named: the compiler mishandles temporaries inside a co_await expression.
    OffThread<std::optional<TrustedEngine>> lookup(secretEngine_);
    const std::optional<TrustedEngine> engine = co_await lookup;
    // Has to stand between the wait and the read of activeWorkspace_ below.
    stopIfReleased(self);
    if (!engine)
        co_return std::nullopt;
    co_return Backend{engine->path, activeWorkspace_, engine->file};
}

BridgeError Model::untrustedEngine() {
    return BridgeError::backend(QStringLiteral("engine-untrusted"));
}

// The error must not be null, as rethrowing a null exception_ptr is undefined. An exception
// outside the std::exception family gives a failure without detail.
Failure Model::failureOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const BridgeError& bridge) {
        return {bridge.code(), bridge.detail()};
    } catch (const std::exception& other) {
        return {QStringLiteral("backend-failed"), QString::fromUtf8(other.what())};
    } catch (...) {
        return {QStringLiteral("backend-failed"), std::nullopt};
    }
}

void Model::fail(std::exception_ptr error) {
    Failure failure = failureOf(error);
    // Read before the failure is moved from on the next line.
    const bool unknownProject = failure.code == QStringLiteral("unknown-project");
    assign(failure_, std::optional(std::move(failure)), &Model::failureChanged);
    // The failure is published first, so a directly connected failureChanged handler still sees
    // the old scope.
    if (unknownProject)
        assign(scope_, QString(), &Model::scopeChanged);
}

QCoro::Task<Model::Reply> Model::attempt(QString action, TextMap request, std::stop_token stop) {
    return attemptWithin(std::move(action), std::move(request), assistantTimeout, std::move(stop));
}

QCoro::Task<Model::Reply> Model::attemptWithin(QString action, TextMap request, double timeout,
                                               std::stop_token stop) {
    return outcome(call(std::move(action), std::move(request), timeout, std::move(stop)));
}

QCoro::Task<Model::Reply> Model::secretAttempt(TextMap request, Backend::AfterReply after) {
    return outcome(secretCall(std::move(request), std::move(after)));
}

QCoro::Task<Model::Reply> Model::outcome(QCoro::Task<QJsonObject> call) {
    const QPointer<Model> self(this);
    Reply reply;
    try {
        reply.object = co_await std::move(call);
    } catch (...) {
        reply.error = std::current_exception();
    }
    // Stands outside the try so that ModelReleased ends the waiting caller instead of becoming a
    // Reply; a caller that gets a Reply knows the model outlived the call.
    stopIfReleased(self);
    co_return reply;
}

void Model::stopIfReleased(const QPointer<Model>& self) {
    if (!self)
        throw ModelReleased();
}

TextMap Model::idRequest(const QString& id) {
    return {{QStringLiteral("id"), id}};
}

void Model::setExecutable(const QString& value) {
    assign(executable_, value, &Model::executableChanged);
}

void Model::setWorkspace(const QString& value) {
    assign(workspace_, value, &Model::workspaceChanged);
}

void Model::setSelected(const std::optional<QString>& value) {
    assign(selected_, value, &Model::selectedChanged);
}

void Model::setScope(const QString& value) {
    assign(scope_, value, &Model::scopeChanged);
}

void Model::setQuestion(const QString& value) {
    // Setting the same text again keeps the request id: "abc" to "abc" leaves it, while "abc" to
    // "abcd" drops it.
    if (question_ == value)
        return;
    // A changed question is a new question, with a request id of its own.
    draftRequest_.reset();
    question_ = value;
    emit questionChanged();
}

void Model::setDeleting(const std::optional<QString>& value) {
    assign(deleting_, value, &Model::deletingChanged);
}

} // namespace tarnwick
