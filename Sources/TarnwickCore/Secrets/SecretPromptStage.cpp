#include "TarnwickCore/Secrets/SecretPromptStage.h"

#include "TarnwickCore/Secrets/SecretText.h"

namespace tarnwick {

SecretPromptStage SecretPromptStage::of(PhraseStore& store) {
    std::optional<QString> stored;
    try {
        stored = store.read();
    } catch (const PhraseStoreError& error) {
        return error.kind() == PhraseStoreError::Kind::locked ? locked() : unavailable();
    } catch (...) {
        return unavailable();
    }
    if (!stored)
        return needsPhrase();
    const auto phrase = Phrase::normalized(*stored);
    if (!phrase)
        return needsPhrase();
    return prompt(*phrase);
}

} // namespace tarnwick
