#include "TarnwickCore/Text/Localization.h"
#include "TarnwickPlatform/Defaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tarnwick::AppLanguage;
namespace Localization = tarnwick::Localization;

TEST(AppLanguage, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(tarnwick::appLanguage(QStringLiteral("system")), AppLanguage::system);
    EXPECT_EQ(tarnwick::appLanguage(QStringLiteral("en")), AppLanguage::english);
    EXPECT_EQ(tarnwick::appLanguage(QStringLiteral("ru")), AppLanguage::russian);
    for (const char* other : {"RU", "En", "russian", "", " ru"})
        EXPECT_FALSE(tarnwick::appLanguage(QString::fromUtf8(other))) << other;
    for (const AppLanguage language : tarnwick::allAppLanguages)
        EXPECT_EQ(tarnwick::appLanguage(tarnwick::rawValue(language)), language);
}

TEST(Localization, ChoiceFromStoredAndLegacyValues) {
    struct Case {
        std::optional<QJsonValue> stored;
        std::optional<bool> legacy;
        AppLanguage expected;
    };
    const Case cases[] = {
        {QStringLiteral("RU"), std::nullopt, AppLanguage::russian},
        {QStringLiteral("ru"), false, AppLanguage::russian},
        {QStringLiteral("En"), true, AppLanguage::english},
        {QStringLiteral("SYSTEM"), true, AppLanguage::system},
        {QStringLiteral("de"), true, AppLanguage::system},
        {QStringLiteral(""), std::nullopt, AppLanguage::system},
        {QJsonValue(7), true, AppLanguage::system},
        {QJsonValue(true), true, AppLanguage::system},
        {QJsonValue(QJsonValue::Null), true, AppLanguage::system},
        {QJsonArray{QStringLiteral("ru")}, std::nullopt, AppLanguage::system},
        {std::nullopt, true, AppLanguage::russian},
        {std::nullopt, false, AppLanguage::english},
        {std::nullopt, std::nullopt, AppLanguage::system},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Localization::choice(c.stored, c.legacy), c.expected)
            << (c.stored ? c.stored->toVariant().toString().toStdString() : "none");
    }
}

TEST(Localization, SystemLanguageFromTheFirstPreferredEntry) {
    struct Case {
        QStringList preferred;
        const char* expected;
    };
    const Case cases[] = {
        {{QStringLiteral("ru-RU")}, "ru"},
        {{QStringLiteral("RU_ru"), QStringLiteral("en")}, "ru"},
        {{QStringLiteral("ru")}, "ru"},
        {{QStringLiteral("en-RU"), QStringLiteral("ru")}, "en"},
        {{QStringLiteral("rus")}, "en"},
        {{QStringLiteral("de-DE")}, "en"},
        {{}, "en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Localization::systemLanguage(c.preferred), QString::fromUtf8(c.expected))
            << c.preferred.join(QLatin1Char(',')).toStdString();
    }
}

TEST(Localization, ResolveTakesTheSystemOnlyForSystem) {
    const QStringList russian{QStringLiteral("ru-RU")};
    const QStringList english{QStringLiteral("en-US")};
    EXPECT_EQ(Localization::resolve(AppLanguage::english, russian), QStringLiteral("en"));
    EXPECT_EQ(Localization::resolve(AppLanguage::russian, english), QStringLiteral("ru"));
    EXPECT_EQ(Localization::resolve(AppLanguage::system, russian), QStringLiteral("ru"));
    EXPECT_EQ(Localization::resolve(AppLanguage::system, english), QStringLiteral("en"));
}

TEST(Localization, PinBundleLanguageWritesAOneElementListOrRemovesIt) {
    QTemporaryDir config;
    tarnwick::JsonFileDefaults defaults(config.filePath(QStringLiteral("defaults.json")));
    defaults.setValue(QStringLiteral("language"), QStringLiteral("ru"));

    Localization::pinBundleLanguage(AppLanguage::russian, defaults);
    EXPECT_EQ(defaults.value(Localization::appleLanguagesKey), QJsonArray{QStringLiteral("ru")});
    Localization::pinBundleLanguage(AppLanguage::english, defaults);
    EXPECT_EQ(defaults.value(Localization::appleLanguagesKey), QJsonArray{QStringLiteral("en")});
    Localization::pinBundleLanguage(AppLanguage::system, defaults);
    EXPECT_FALSE(defaults.value(Localization::appleLanguagesKey));
    EXPECT_EQ(defaults.value(QStringLiteral("language")), QJsonValue(QStringLiteral("ru")));
}
