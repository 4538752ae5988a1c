#pragma once

#include "TarnwickCore/Secrets/PhraseStore.h"
#include "TarnwickPlatform/Keychain.h"

#include <QVariantMap>

#include <memory>

namespace tarnwick {

// The phrase store kept in one password item of the keychain, readable only by this
// application.
class KeychainPhraseStore final : public PhraseStore {
public:
    static const QString service;
    static const QString account;

    // The desktop's keychain unless a test hands in another.
    explicit KeychainPhraseStore(std::shared_ptr<Keychain> keychain = {});

    std::optional<QString> read() override;
    void write(const QString& phrase) override;

    // The base query that finds the one item.
    static QVariantMap query();
    static PhraseStoreError error(std::int32_t status);

private:
    std::shared_ptr<Keychain> keychain_;
};

} // namespace tarnwick
