#include "TarnwickCore/Secrets/KeychainPhraseStore.h"

#include <gtest/gtest.h>

#include <variant>

using tarnwick::Keychain;
using tarnwick::KeychainPhraseStore;
using tarnwick::PhraseStoreError;
namespace KeychainKey = tarnwick::KeychainKey;

namespace {

// A keychain that answers with fixed statuses and records what it was asked.
class FakeKeychain final : public Keychain {
public:
    Match match;
    std::int32_t updateStatus = 0;
    std::int32_t addStatus = 0;
    QList<QVariantMap> lookups, updates, changes, adds;

    Match copyMatching(const QVariantMap& query) override {
        lookups.append(query);
        return match;
    }
    std::int32_t update(const QVariantMap& query, const QVariantMap& change) override {
        updates.append(query);
        changes.append(change);
        return updateStatus;
    }
    std::int32_t add(const QVariantMap& attributes) override {
        adds.append(attributes);
        return addStatus;
    }
};

// What a store call gives: a value or the error it throws.
using ReadOutcome = std::variant<std::optional<QString>, PhraseStoreError>;

ReadOutcome readWith(const std::shared_ptr<FakeKeychain>& keychain) {
    try {
        return KeychainPhraseStore(keychain).read();
    } catch (const PhraseStoreError& error) {
        return error;
    }
}

std::optional<PhraseStoreError> writeWith(const std::shared_ptr<FakeKeychain>& keychain) {
    try {
        KeychainPhraseStore(keychain).write(QStringLiteral("blue sky"));
        return std::nullopt;
    } catch (const PhraseStoreError& error) {
        return error;
    }
}

} // namespace

TEST(KeychainPhraseStore, QueryAndError) {
    EXPECT_EQ(KeychainPhraseStore::service,
              QStringLiteral("org.tarnwick.ProjectTarnwick.secret-prompt-phrase"));
    const QVariantMap expected{{KeychainKey::itemClass, QStringLiteral("genericPassword")},
                               {KeychainKey::service, KeychainPhraseStore::service},
                               {KeychainKey::account, QStringLiteral("phrase")},
                               {KeychainKey::useDataProtectionKeychain, true}};
    EXPECT_EQ(KeychainPhraseStore::query(), expected);
    EXPECT_EQ(KeychainPhraseStore::error(-34018), PhraseStoreError::unavailable());
    EXPECT_EQ(KeychainPhraseStore::error(-25291), PhraseStoreError::unavailable());
    EXPECT_EQ(KeychainPhraseStore::error(-25308), PhraseStoreError::locked());
    EXPECT_EQ(KeychainPhraseStore::error(-25300), PhraseStoreError::failed(-25300));
    EXPECT_EQ(KeychainPhraseStore::error(-1), PhraseStoreError::failed(-1));
}

TEST(KeychainPhraseStore, ReadStatuses) {
    struct Case {
        const char* what;
        Keychain::Match match;
        ReadOutcome expected;
    };
    const Case cases[] = {
        {"found", {0, QByteArray("blue sky")}, std::optional(QStringLiteral("blue sky"))},
        {"found, not UTF-8", {0, QByteArray("\xff\xfe")}, std::optional<QString>()},
        {"found, no data", {0, std::nullopt}, PhraseStoreError::failed(0)},
        {"none", {-25300, std::nullopt}, std::optional<QString>()},
        {"missing entitlement", {-34018, std::nullopt}, PhraseStoreError::unavailable()},
        {"not available", {-25291, std::nullopt}, PhraseStoreError::unavailable()},
        {"other", {-25293, std::nullopt}, PhraseStoreError::failed(-25293)},
    };
    for (const auto& c : cases) {
        auto keychain = std::make_shared<FakeKeychain>();
        keychain->match = c.match;
        EXPECT_EQ(readWith(keychain), c.expected) << c.what;
        ASSERT_EQ(keychain->lookups.size(), 1);
        QVariantMap lookup = KeychainPhraseStore::query();
        lookup.insert(KeychainKey::returnData, true);
        lookup.insert(KeychainKey::matchLimit, QStringLiteral("one"));
        EXPECT_EQ(keychain->lookups.front(), lookup);
    }
}

TEST(KeychainPhraseStore, WriteStatuses) {
    struct Case {
        const char* what;
        std::int32_t update;
        std::int32_t add;
        std::optional<PhraseStoreError> expected;
        bool adds;
    };
    const Case cases[] = {
        {"updated", 0, 0, std::nullopt, false},
        {"added", -25300, 0, std::nullopt, true},
        {"add duplicate", -25300, -25299, PhraseStoreError::failed(-25299), true},
        {"add unavailable", -25300, -34018, PhraseStoreError::unavailable(), true},
        {"add not available", -25300, -25291, PhraseStoreError::unavailable(), true},
        {"update unavailable", -34018, 0, PhraseStoreError::unavailable(), false},
        {"update not available", -25291, 0, PhraseStoreError::unavailable(), false},
        {"update failed", -25293, 0, PhraseStoreError::failed(-25293), false},
    };
    const QByteArray bytes("blue sky");
    for (const auto& c : cases) {
        auto keychain = std::make_shared<FakeKeychain>();
        keychain->updateStatus = c.update;
        keychain->addStatus = c.add;
        EXPECT_EQ(writeWith(keychain), c.expected) << c.what;
        ASSERT_EQ(keychain->updates.size(), 1);
        EXPECT_EQ(keychain->updates.front(), KeychainPhraseStore::query());
        EXPECT_EQ(keychain->changes.front(), (QVariantMap{{KeychainKey::valueData, bytes}}));
        ASSERT_EQ(keychain->adds.size(), c.adds ? 1 : 0) << c.what;
        if (c.adds) {
            QVariantMap item = KeychainPhraseStore::query();
            item.insert(KeychainKey::valueData, bytes);
            item.insert(KeychainKey::accessible, QStringLiteral("whenUnlockedThisDeviceOnly"));
            EXPECT_EQ(keychain->adds.front(), item);
        }
    }
}
