#include "TarnwickCore/Secrets/KeychainPhraseStore.h"

#include "TarnwickPlatform/SecretServiceKeychain.h"

#include <QStringDecoder>

namespace tarnwick {

const QString KeychainPhraseStore::service =
    QStringLiteral(TARNWICK_BUNDLE_ID ".secret-prompt-phrase");
const QString KeychainPhraseStore::account = QStringLiteral("phrase");

namespace {

bool isUnavailable(std::int32_t status) {
    return status == KeychainStatus::missingEntitlement || status == KeychainStatus::notAvailable;
}

// Bytes that are not valid UTF-8 give nothing.
std::optional<QString> decoded(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

KeychainPhraseStore::KeychainPhraseStore(std::shared_ptr<Keychain> keychain)
    : keychain_(keychain ? std::move(keychain) : std::make_shared<SecretServiceKeychain>()) {}

QVariantMap KeychainPhraseStore::query() {
    return {{KeychainKey::itemClass, QString(KeychainKey::genericPassword)},
            {KeychainKey::service, service},
            {KeychainKey::account, account},
            {KeychainKey::useDataProtectionKeychain, true}};
}

PhraseStoreError KeychainPhraseStore::error(std::int32_t status) {
    if (status == KeychainStatus::interactionNotAllowed)
        return PhraseStoreError::locked();
    return isUnavailable(status) ? PhraseStoreError::unavailable()
                                 : PhraseStoreError::failed(status);
}

std::optional<QString> KeychainPhraseStore::read() {
    QVariantMap lookup = query();
    lookup.insert(KeychainKey::returnData, true);
    lookup.insert(KeychainKey::matchLimit, QString(KeychainKey::matchLimitOne));
    const Keychain::Match match = keychain_->copyMatching(lookup);
    if (match.status == KeychainStatus::success) {
        if (!match.data)
            throw PhraseStoreError::failed(KeychainStatus::success);
        return decoded(*match.data);
    }
    if (match.status == KeychainStatus::itemNotFound)
        return std::nullopt;
    throw error(match.status);
}

void KeychainPhraseStore::write(const QString& phrase) {
    const QByteArray bytes = phrase.toUtf8();
    const std::int32_t updated = keychain_->update(query(), {{KeychainKey::valueData, bytes}});
    if (updated == KeychainStatus::success)
        return;
    if (updated != KeychainStatus::itemNotFound)
        throw error(updated);
    QVariantMap item = query();
    item.insert(KeychainKey::valueData, bytes);
    item.insert(KeychainKey::accessible, QString(KeychainKey::whenUnlockedThisDeviceOnly));
    const std::int32_t added = keychain_->add(item);
    if (added != KeychainStatus::success)
        throw error(added);
}

} // namespace tarnwick
