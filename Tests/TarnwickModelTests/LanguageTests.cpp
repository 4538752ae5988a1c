/*
 * Checks how the interface language is derived, stored and passed on to the pages. The stored
 * choice and the system's preferred languages together give languageCode; setLanguage and
 * adoptPageLocale write the choice and the AppleLanguages pin into the defaults. localeSeed tells
 * the pages to reload: it rises when setLanguage changes the effective language and stays put when
 * a page itself made the change. Each makeModel call starts again with new defaults and a seed of
 * 0.
 */
#include "FakeEngine.h"

#include "TarnwickApp/Model/Model.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// A model whose system language preference a test sets.
class LanguageFixture : public testing::Test {
protected:
    // Replaces both defaults and model. The lambda reads preferred through this when the model
    // asks, so a test may change the list after the model is built.
    void makeModel(QJsonObject stored = {}) {
        defaults = std::make_shared<MemoryDefaults>(std::move(stored));
        model = std::make_unique<Model>(defaults, engine.transport(), [this] { return preferred; });
    }

    QJsonObject storedChoice(AppLanguage language) const {
        return {{QStringLiteral("language"), rawValue(language)}};
    }

    QStringList preferred{QStringLiteral("en-US")};
    FakeEngine engine;
    std::shared_ptr<MemoryDefaults> defaults;
    // Declared last so that it is destroyed first, while the engine and the list it was built on
    // still exist.
    std::unique_ptr<Model> model;
};

TEST_F(LanguageFixture, TheEffectiveLanguageFollowsTheChoiceAndTheSystem) {
    // With the system choice the first preferred language decides: de-DE before ru-RU gives en, as
    // does an empty list.
    const struct {
        AppLanguage choice;
        QStringList preferred;
        const char* expected;
    } cases[] = {
        {AppLanguage::english, {QStringLiteral("ru-RU")}, "en"},
        {AppLanguage::russian, {QStringLiteral("en-US")}, "ru"},
        {AppLanguage::system, {QStringLiteral("ru-RU"), QStringLiteral("en-US")}, "ru"},
        {AppLanguage::system, {QStringLiteral("de-DE"), QStringLiteral("ru-RU")}, "en"},
        {AppLanguage::system, {}, "en"},
    };
    for (const auto& c : cases) {
        makeModel(storedChoice(c.choice));
        preferred = c.preferred;
        EXPECT_EQ(model->languageCode(), QString::fromUtf8(c.expected))
            << c.preferred.join(u',').toStdString();
    }
}

TEST_F(LanguageFixture, AChangeIsStoredPinnedAndReloadsThePagesOnlyWhenVisible) {
    // An empty optional stands for an absent key: going back to the system removes the pin instead
    // of writing a value.
    const std::optional<QJsonValue> unpinned;
    const struct {
        const char* name;
        QString preferred;
        AppLanguage from;
        AppLanguage to;
        std::optional<QJsonValue> pin;
        int seed;
    } cases[] = {
        {"system to the language it prefers", QStringLiteral("en-US"), AppLanguage::system,
         AppLanguage::english, QJsonArray{QStringLiteral("en")}, 0},
        {"english to russian", QStringLiteral("en-US"), AppLanguage::english, AppLanguage::russian,
         QJsonArray{QStringLiteral("ru")}, 1},
        {"russian back to a Russian system", QStringLiteral("ru-RU"), AppLanguage::russian,
         AppLanguage::system, unpinned, 0},
        {"english to a Russian system", QStringLiteral("ru-RU"), AppLanguage::english,
         AppLanguage::system, unpinned, 1},
    };
    for (const auto& c : cases) {
        preferred = {c.preferred};
        makeModel(storedChoice(c.from));
        // A leftover pin, so that neither replacing nor removing it can be skipped unnoticed.
        defaults->setValue(QStringLiteral("AppleLanguages"), QJsonArray{QStringLiteral("xx")});
        model->setLanguage(c.to);
        EXPECT_EQ(defaults->value(QStringLiteral("language")), QJsonValue(rawValue(c.to)))
            << c.name;
        EXPECT_EQ(defaults->value(QStringLiteral("AppleLanguages")), c.pin) << c.name;
        // English to system on a ru-RU system goes from en to ru, so the seed becomes 1; system to
        // English on en-US stays en, so it remains 0.
        EXPECT_EQ(model->localeSeed(), c.seed) << c.name;
    }
}

TEST_F(LanguageFixture, SettingTheSameChoiceDoesNothing) {
    makeModel({{QStringLiteral("russian"), true}});
    ASSERT_EQ(model->language(), AppLanguage::russian);
    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(defaults->contents(), (QJsonObject{{QStringLiteral("russian"), true}}));
    EXPECT_EQ(model->localeSeed(), 0);
}

TEST_F(LanguageFixture, AnExplicitSystemChoiceOutlivesTheOlderFlag) {
    makeModel({{QStringLiteral("russian"), true}});
    model->setLanguage(AppLanguage::system);
    // The second model starts from what the first one stored, and the language entry written above
    // overrules the flag.
    makeModel(defaults->contents());
    EXPECT_EQ(model->language(), AppLanguage::system);
    EXPECT_EQ(model->languageCode(), QStringLiteral("en"));
}

TEST_F(LanguageFixture, APagesLanguageIsAdoptedWithoutReloadingIt) {
    makeModel();
    // en is ignored because it is already the effective language; de, RU and the empty text are
    // not accepted as codes.
    for (const QString& ignored :
         {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("RU"), QString()}) {
        model->adoptPageLocale(ignored);
        EXPECT_EQ(model->language(), AppLanguage::system) << ignored.toStdString();
    }
    EXPECT_TRUE(defaults->contents().isEmpty());

    model->adoptPageLocale(QStringLiteral("ru"));
    EXPECT_EQ(model->language(), AppLanguage::russian);
    EXPECT_EQ(defaults->value(QStringLiteral("language")), QJsonValue(QStringLiteral("ru")));
    EXPECT_EQ(defaults->value(QStringLiteral("AppleLanguages")),
              QJsonValue(QJsonArray{QStringLiteral("ru")}));
    EXPECT_EQ(model->localeSeed(), 0);

    // Now ru is in effect, so en is a change, unlike in the loop above.
    model->adoptPageLocale(QStringLiteral("en"));
    EXPECT_EQ(model->language(), AppLanguage::english) << "an explicit choice, not the system";
    EXPECT_EQ(model->localeSeed(), 0);
    model->setLanguage(AppLanguage::russian);
    EXPECT_EQ(model->localeSeed(), 1) << "the person's own change reloads the pages again";
}

} // namespace
} // namespace tarnwick
