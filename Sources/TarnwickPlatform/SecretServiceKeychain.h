#pragma once

#include "TarnwickPlatform/Keychain.h"

namespace tarnwick {

// The keychain on the desktop's Secret Service: items live in its default collection,
// told apart by the attributes service and account.
class SecretServiceKeychain final : public Keychain {
public:
    Match copyMatching(const QVariantMap& query) override;
    std::int32_t update(const QVariantMap& query, const QVariantMap& changes) override;
    std::int32_t add(const QVariantMap& attributes) override;
};

} // namespace tarnwick
