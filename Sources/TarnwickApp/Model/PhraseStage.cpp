#include "TarnwickApp/Model/Model.h"

#include "TarnwickCore/Secrets/SecretText.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace tarnwick {

QCoro::Task<SecretPromptStage> Model::storedStage() {
    if (!phraseStore_)
        co_return SecretPromptStage::unavailable();
    QFuture<SecretPromptStage> reading =
        QtConcurrent::run([store = phraseStore_, lock = phraseStoreLock_] {
            const std::lock_guard hold(*lock);
            return SecretPromptStage::of(*store);
        });
    co_return co_await reading;
}

QCoro::Task<> Model::readPhraseStage() {
    const QPointer<Model> self(this);
    SecretPromptStage stage = co_await storedStage();
    if (self)
        assign(phraseStage_, std::move(stage), &Model::phraseStageChanged);
}

bool Model::savePhrase(const QString& text) {
    const std::optional<QString> phrase = Phrase::normalized(text);
    if (!phrase)
        return false;
    try {
        if (!phraseStore_)
            throw PhraseStoreError::unavailable();
        const std::lock_guard hold(*phraseStoreLock_);
        phraseStore_->write(*phrase);
    } catch (...) {
        assign(secretStage_, SecretPromptStage::unavailable(), &Model::secretStageChanged);
        return false;
    }
    assign(secretStage_, SecretPromptStage::prompt(*phrase), &Model::secretStageChanged);
    return true;
}

} // namespace tarnwick
