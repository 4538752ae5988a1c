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

QCoro::Task<bool> Model::savePhrase(QString text) {
    const std::optional<QString> phrase = Phrase::normalized(text);
    if (!phrase)
        co_return false;
    const QPointer<Model> self(this);
    bool written = false;
    if (phraseStore_) {
        QFuture<bool> writing =
            QtConcurrent::run([store = phraseStore_, lock = phraseStoreLock_, value = *phrase] {
                const std::lock_guard hold(*lock);
                try {
                    store->write(value);
                    return true;
                } catch (...) {
                    return false;
                }
            });
        written = co_await writing;
    }
    if (!self)
        co_return written;
    assign(secretStage_,
           written ? SecretPromptStage::prompt(*phrase) : SecretPromptStage::unavailable(),
           &Model::secretStageChanged);
    // The phrase settings show what the store holds now, not what was asked of it.
    co_await readPhraseStage();
    co_return written;
}

} // namespace tarnwick
