#include "TarnwickCore/Secrets/SecretPromptStage.h"

#include <gtest/gtest.h>

#include <functional>

using tarnwick::PhraseStore;
using tarnwick::PhraseStoreError;
using tarnwick::SecretPromptStage;

namespace {

// A store whose read answers whatever the test gives it.
class ScriptedStore final : public PhraseStore {
public:
    explicit ScriptedStore(std::function<std::optional<QString>()> onRead)
        : onRead_(std::move(onRead)) {}
    std::optional<QString> read() override { return onRead_(); }
    void write(const QString&) override {}

private:
    std::function<std::optional<QString>()> onRead_;
};

} // namespace

TEST(SecretPromptStage, Of) {
    using Read = std::function<std::optional<QString>()>;
    struct Case {
        const char* what;
        Read read;
        SecretPromptStage expected;
    };
    const Case cases[] = {
        {"unavailable store",
         []() -> std::optional<QString> { throw PhraseStoreError::unavailable(); },
         SecretPromptStage::unavailable()},
        {"failing store", []() -> std::optional<QString> { throw PhraseStoreError::failed(-1); },
         SecretPromptStage::unavailable()},
        {"locked store", []() -> std::optional<QString> { throw PhraseStoreError::locked(); },
         SecretPromptStage::locked()},
        {"other error", []() -> std::optional<QString> { throw std::runtime_error("x"); },
         SecretPromptStage::unavailable()},
        {"nothing stored", [] { return std::optional<QString>(); },
         SecretPromptStage::needsPhrase()},
        {"two characters", [] { return std::optional(QStringLiteral("ab")); },
         SecretPromptStage::needsPhrase()},
        {"valid with outer spaces", [] { return std::optional(QStringLiteral("  blue sky ")); },
         SecretPromptStage::prompt(QStringLiteral("blue sky"))},
    };
    for (const auto& c : cases) {
        ScriptedStore store(c.read);
        EXPECT_EQ(SecretPromptStage::of(store), c.expected) << c.what;
    }
}

TEST(SecretPromptStage, Equality) {
    EXPECT_EQ(SecretPromptStage::prompt(QStringLiteral("abc")),
              SecretPromptStage::prompt(QStringLiteral("abc")));
    EXPECT_NE(SecretPromptStage::prompt(QStringLiteral("abc")),
              SecretPromptStage::prompt(QStringLiteral("abd")));
    EXPECT_NE(SecretPromptStage::unavailable(), SecretPromptStage::needsPhrase());
    EXPECT_NE(SecretPromptStage::prompt(QString()), SecretPromptStage::needsPhrase());
}
