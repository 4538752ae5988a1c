#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace tarnwick {

// The statuses a keychain call answers with.
namespace KeychainStatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t notAvailable = -25291;
inline constexpr std::int32_t missingEntitlement = -34018;
// The keyring is locked and the call may not ask the person to unlock it.
inline constexpr std::int32_t interactionNotAllowed = -25308;
// Any other failure of the service behind the keychain.
inline constexpr std::int32_t failure = -25320;
} // namespace KeychainStatus

// The keys and fixed values of keychain query maps.
namespace KeychainKey {
inline constexpr QLatin1String itemClass("class");
inline constexpr QLatin1String service("service");
inline constexpr QLatin1String account("account");
inline constexpr QLatin1String useDataProtectionKeychain("useDataProtectionKeychain");
inline constexpr QLatin1String returnData("returnData");
inline constexpr QLatin1String matchLimit("matchLimit");
inline constexpr QLatin1String valueData("valueData");
inline constexpr QLatin1String accessible("accessible");

inline constexpr QLatin1String genericPassword("genericPassword");
inline constexpr QLatin1String matchLimitOne("one");
inline constexpr QLatin1String whenUnlockedThisDeviceOnly("whenUnlockedThisDeviceOnly");
} // namespace KeychainKey

// Password items found by service and account.
class Keychain {
public:
    struct Match {
        std::int32_t status = KeychainStatus::failure;
        // The first item's data, when the query asked for it and the item has any.
        std::optional<QByteArray> data;
    };

    virtual ~Keychain() = default;

    // Never asks the person anything: a locked keyring answers interactionNotAllowed.
    virtual Match copyMatching(const QVariantMap& query) = 0;
    // Sets the value data of every item the query finds. The two writes, which the person
    // starts, may ask the desktop to unlock a locked keyring.
    virtual std::int32_t update(const QVariantMap& query, const QVariantMap& changes) = 0;
    virtual std::int32_t add(const QVariantMap& attributes) = 0;
};

} // namespace tarnwick
