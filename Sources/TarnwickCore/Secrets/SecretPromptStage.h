#pragma once

#include "TarnwickCore/Secrets/PhraseStore.h"

#include <QString>

namespace tarnwick {

// What the secret prompt can show.
class SecretPromptStage {
public:
    enum class Kind { prompt, unavailable, needsPhrase, locked };

    // A valid phrase is stored; every genuine prompt shows it.
    static SecretPromptStage prompt(const QString& phrase) { return {Kind::prompt, phrase}; }
    // The phrase store cannot be used, so no prompt is shown at all.
    static SecretPromptStage unavailable() { return {Kind::unavailable, {}}; }
    // The store works but holds no valid phrase.
    static SecretPromptStage needsPhrase() { return {Kind::needsPhrase, {}}; }
    // The keyring is locked: whether a phrase is stored cannot be known until it is unlocked.
    static SecretPromptStage locked() { return {Kind::locked, {}}; }

    // Reads the store on every call; a locked store gives `locked`, any other error of the
    // store `unavailable`.
    static SecretPromptStage of(PhraseStore& store);

    Kind kind() const { return kind_; }
    // The normalized phrase of `prompt`; empty for the other stages.
    const QString& phrase() const { return phrase_; }

    bool operator==(const SecretPromptStage&) const = default;

private:
    SecretPromptStage(Kind kind, QString phrase) : kind_(kind), phrase_(std::move(phrase)) {}

    Kind kind_;
    QString phrase_;
};

} // namespace tarnwick
