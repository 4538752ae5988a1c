#pragma once

#include "TarnwickCore/Secrets/PhraseStore.h"

#include <QStringList>

#include <optional>

namespace tarnwick {

// A phrase store in memory that can be made to fail.
class FakePhraseStore final : public PhraseStore {
public:
    std::optional<QString> read() override {
        if (error)
            throw *error;
        return stored;
    }
    void write(const QString& phrase) override {
        if (error)
            throw *error;
        writes.append(phrase);
        stored = phrase;
    }

    std::optional<QString> stored;
    std::optional<PhraseStoreError> error;
    QStringList writes;
};

} // namespace tarnwick
