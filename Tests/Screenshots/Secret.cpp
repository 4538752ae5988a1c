#include "EngineDouble.h"
#include "Screenshot.h"

#include "TarnwickApp/Look/SecureField.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QJsonArray>
#include <QPushButton>

using namespace std::chrono_literals;

namespace tarnwick::screenshots {
namespace {} // namespace

PhraseStoreAs::PhraseStoreAs(Keyring keyring) : keyring_(keyring) {}

std::optional<QString> PhraseStoreAs::read() {
    switch (keyring_) {
    case Keyring::unusable:
        throw PhraseStoreError::unavailable();
    case Keyring::locked:
        throw PhraseStoreError::locked();
    case Keyring::empty:
        break;
    }
    return std::nullopt;
}

void PhraseStoreAs::write(const QString&) {
    throw keyring_ == Keyring::locked ? PhraseStoreError::locked()
                                      : PhraseStoreError::unavailable();
}

namespace {

QJsonObject request(bool replaces) {
    QJsonObject request{{QStringLiteral("requestId"), QStringLiteral("sreq_shot")},
                        {QStringLiteral("agent"), QStringLiteral("release-helper")},
                        {QStringLiteral("project"), QStringLiteral("Harbor API")},
                        {QStringLiteral("slot"),
                         QJsonObject{{QStringLiteral("env"), QStringLiteral("staging")},
                                     {QStringLiteral("name"), QStringLiteral("PAYMENTS_API_KEY")}}},
                        {QStringLiteral("reason"),
                         QStringLiteral("The release checklist calls the payments sandbox.")},
                        {QStringLiteral("deadline"), QStringLiteral("2026-12-31T00:00:00Z")}};
    if (replaces)
        request.insert(QStringLiteral("replaces"), true);
    else
        request.insert(QStringLiteral("provider"), QStringLiteral("Payments sandbox"));
    return request;
}

// A reason long enough to make the details scroll.
QJsonObject longWinded(QJsonObject request) {
    request.insert(QStringLiteral("reason"),
                   QStringLiteral("The release checklist calls the payments sandbox before every "
                                  "tag, the nightly job replays yesterday's orders against it, "
                                  "and the smoke tests of the checkout page need it as well, so "
                                  "the key has to be in the staging slot before the next run."));
    return request;
}

std::function<void(const QString&)> listing(const QJsonArray& requests,
                                            const QJsonObject& plan = {}) {
    return [requests, plan](const QString& workspace) {
        writeDoubleState(workspace, QStringLiteral("secret"),
                         {{QStringLiteral("requests"), requests}, {QStringLiteral("plan"), plan}});
    };
}

// One pass of the secret watch, as the dashboard window would have started.
QCoro::Task<> listed(Stage& stage) {
    co_await stage.context.model->readSecretRequests();
    co_await stage.pause(200ms);
}

// The key the engine already holds, sent again.
QCoro::Task<> refused(Stage& stage) {
    Model& model = *stage.context.model;
    co_await model.readSecretRequests();
    co_await model.answerSecret(model.secretRequests().first(), QStringLiteral("sk-test-1"));
    co_await stage.pause(200ms);
}

// Types into one of the secret window's fields and, when given, presses one of its buttons.
std::function<QCoro::Task<>(Stage&)> typed(const char* field, const QString& text,
                                           const char* button = nullptr) {
    return [=](Stage& stage) -> QCoro::Task<> {
        co_await listed(stage);
        QWidget* window = stage.context.windows->window(WindowRegistry::secret);
        window->findChild<SecureField*>(QString::fromLatin1(field))->setText(text);
        if (button)
            window->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        co_await stage.pause(200ms);
    };
}

// The refusal on a replacing request, in the smallest window the person can make.
QCoro::Task<> refusedSmallest(Stage& stage) {
    co_await refused(stage);
    QWidget* window = stage.context.windows->window(WindowRegistry::secret);
    window->resize(window->minimumSize());
    co_await stage.pause(200ms);
}

State secret(const char* name, std::function<void(const QString&)> prepare,
             std::function<QCoro::Task<>(Stage&)> arrange = listed,
             std::function<std::shared_ptr<PhraseStore>()> phraseStore = {}) {
    return {QStringLiteral("secret-") + QString::fromLatin1(name), WindowRegistry::secret,
            std::move(prepare), std::move(arrange), std::move(phraseStore)};
}

const Registration secretStates{{
    secret("request", listing({request(false)})),
    secret("replace", listing({request(true)})),
    secret("refused",
           listing({request(false)},
                   {{QStringLiteral("fail"),
                     QJsonObject{{QStringLiteral("store"), QStringLiteral("value-unchanged")}}}}),
           refused),
    secret("smallest",
           listing({longWinded(request(true))},
                   {{QStringLiteral("fail"),
                     QJsonObject{{QStringLiteral("store"), QStringLiteral("value-unchanged")}}}}),
           refusedSmallest),
    secret("empty", listing({})),
    secret("phrase-setup", listing({request(false)}), listed,
           [] { return std::make_shared<PhraseStoreAs>(PhraseStoreAs::Keyring::empty); }),
    // A pasted key with an inner line break: the rule shows and Save stays off.
    secret("line-break", listing({request(false)}),
           typed("key", QStringLiteral("sk-test-1\nsk-test-2"))),
    // Two characters are not a phrase: the rule shows under the field.
    secret("phrase-refused", listing({request(false)}),
           typed("phrase", QStringLiteral("ab"), "savePhrase"),
           [] { return std::make_shared<PhraseStoreAs>(PhraseStoreAs::Keyring::empty); }),
    secret("unavailable", listing({request(false)}), listed,
           [] { return std::make_shared<PhraseStoreAs>(PhraseStoreAs::Keyring::unusable); }),
    secret("locked", listing({request(false)}), listed,
           [] { return std::make_shared<PhraseStoreAs>(PhraseStoreAs::Keyring::locked); }),
}};

} // namespace
} // namespace tarnwick::screenshots
