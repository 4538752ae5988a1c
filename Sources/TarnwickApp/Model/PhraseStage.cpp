#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Model/OffThread.h"

#include "TarnwickCore/Secrets/SecretText.h"

#include <QJsonDocument>

namespace tarnwick {
namespace {

// One keychain call at a time, on whichever thread reads.
SecretPromptStage stageIn(const std::shared_ptr<PhraseStore>& store, std::mutex& lock) {
    if (!store)
        return SecretPromptStage::unavailable();
    const std::lock_guard hold(lock);
    return SecretPromptStage::of(*store);
}

} // namespace

QCoro::Task<SecretPromptStage> Model::storedStage() {
    if (!phraseStore_)
        co_return SecretPromptStage::unavailable();
    const QPointer<Model> self(this);
    OffThread<SecretPromptStage> reading(
        [store = phraseStore_, lock = phraseStoreLock_] { return stageIn(store, *lock); });
    SecretPromptStage stage = co_await reading;
    stopIfReleased(self);
    co_return stage;
}

Backend::AfterReply Model::stageOfListed(std::shared_ptr<std::optional<SecretPromptStage>> stage) {
    return [stage, store = phraseStore_, lock = phraseStoreLock_](const QByteArray& reply) {
        const QJsonDocument document = QJsonDocument::fromJson(reply);
        if (document.isObject() && SecretRequest::list(document.object()))
            *stage = stageIn(store, *lock);
    };
}

QCoro::Task<> Model::readPhraseStage() {
    SecretPromptStage stage = co_await storedStage();
    assign(phraseStage_, std::move(stage), &Model::phraseStageChanged);
}

QCoro::Task<bool> Model::savePhrase(QString text) {
    const std::optional<QString> phrase = Phrase::normalized(text);
    if (!phrase || phraseSaving_)
        co_return false;
    assign(phraseSaving_, true, &Model::phraseSavingChanged);
    SecretPromptStage stage = co_await writePhrase(*phrase);
    const bool written = stage.kind() == SecretPromptStage::Kind::prompt;
    assign(secretStage_, std::move(stage), &Model::secretStageChanged);
    // The phrase settings show what the store holds now, not what was asked of it.
    co_await readPhraseStage();
    assign(phraseSaving_, false, &Model::phraseSavingChanged);
    co_return written;
}

QCoro::Task<SecretPromptStage> Model::writePhrase(QString phrase) {
    if (!phraseStore_)
        co_return SecretPromptStage::unavailable();
    const QPointer<Model> self(this);
    OffThread<SecretPromptStage> writing([store = phraseStore_, lock = phraseStoreLock_, phrase] {
        const std::lock_guard hold(*lock);
        try {
            store->write(phrase);
            return SecretPromptStage::prompt(phrase);
        } catch (const PhraseStoreError& error) {
            // The person dismissed the desktop's unlock prompt: the keyring stays locked.
            return error.kind() == PhraseStoreError::Kind::locked
                       ? SecretPromptStage::locked()
                       : SecretPromptStage::unavailable();
        } catch (...) {
            return SecretPromptStage::unavailable();
        }
    });
    SecretPromptStage stage = co_await writing;
    stopIfReleased(self);
    co_return stage;
}

} // namespace tarnwick
