// Walks the shipped English and Russian catalogs: both must load in the shape the text lookup
// expects, and every translation must keep exactly the placeholders of its English key, or the
// person would see a raw {name} or lose a value.
#include "TarnwickPlatform/PropertyList.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

const QString resources = QStringLiteral(TARNWICK_SOURCE_DIR "/Sources/TarnwickCore/Resources");
const QStringList categories = {QStringLiteral("zero"), QStringLiteral("one"),
                                QStringLiteral("two"),  QStringLiteral("few"),
                                QStringLiteral("many"), QStringLiteral("other")};

// The root dictionary of one catalog file; nothing when the file is missing or malformed.
std::optional<QVariantMap> catalogFile(const QString& language, const QString& name) {
    QFile file(resources + QLatin1Char('/') + language + QStringLiteral(".lproj/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto root = tarnwick::PropertyList::parse(file.readAll());
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root->toMap();
}

QVariantMap strings(const QString& language) {
    return catalogFile(language, QStringLiteral("Localizable.strings")).value_or(QVariantMap());
}

QVariantMap stringsdict(const QString& language) {
    return catalogFile(language, QStringLiteral("Localizable.stringsdict")).value_or(QVariantMap());
}

// Every placeholder occurrence, sorted and joined, so two texts compare as multisets.
std::string placeholders(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\{([a-z][a-zA-Z0-9_]*)\\}"));
    QStringList names;
    for (const auto& match : pattern.globalMatch(text))
        names.append(match.captured(1));
    names.sort();
    return names.join(QLatin1Char(',')).toStdString();
}

bool isString(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

// The counted variable of a stringsdict entry: its format key must be exactly %#@variable@.
QString variableOf(const QVariantMap& entry) {
    const QVariant format = entry.value(QStringLiteral("NSStringLocalizedFormatKey"));
    const QString text = format.toString();
    if (!isString(format) || text.size() < 5 || !text.startsWith(QStringLiteral("%#@")) ||
        !text.endsWith(QLatin1Char('@')))
        return {};
    return text.mid(3, text.size() - 4);
}

// The plural forms of a stringsdict entry, by category.
QVariantMap formsOf(const QVariant& entry) {
    const QVariantMap map = entry.toMap();
    QVariantMap forms;
    const QVariantMap rule = map.value(variableOf(map)).toMap();
    for (const auto& category : categories)
        if (rule.contains(category))
            forms.insert(category, rule.value(category));
    return forms;
}

} // namespace

TEST(Catalogs, EveryFileIsADictionary) {
    for (const auto* language : {"en", "ru"})
        for (const auto* name : {"Localizable.strings", "Localizable.stringsdict"})
            EXPECT_TRUE(catalogFile(QString::fromLatin1(language), QString::fromLatin1(name)))
                << language << '/' << name;
}

TEST(Catalogs, PlainTextsAreStringsOnly) {
    for (const auto* language : {"en", "ru"}) {
        const QVariantMap texts = strings(QString::fromLatin1(language));
        for (const auto& [key, value] : texts.asKeyValueRange())
            EXPECT_TRUE(isString(value)) << language << ": " << key.toStdString();
    }
}

TEST(Catalogs, EveryRussianTextKeepsItsPlaceholders) {
    const QVariantMap russian = strings(QStringLiteral("ru"));
    ASSERT_FALSE(russian.isEmpty());
    for (const auto& [key, value] : russian.asKeyValueRange())
        EXPECT_EQ(placeholders(value.toString()), placeholders(key)) << key.toStdString();
}

TEST(Catalogs, EveryRussianTextIsTranslated) {
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    const QVariantMap russian = strings(QStringLiteral("ru"));
    for (const auto& [key, value] : russian.asKeyValueRange())
        EXPECT_TRUE(value.toString().contains(cyrillic)) << key.toStdString();
}

TEST(Catalogs, CountedEntriesHaveTheLoaderShape) {
    for (const auto* language : {"en", "ru"}) {
        const QVariantMap entries = stringsdict(QString::fromLatin1(language));
        for (const auto& [key, entry] : entries.asKeyValueRange()) {
            const QVariantMap map = entry.toMap();
            const QString variable = variableOf(map);
            ASSERT_FALSE(variable.isEmpty()) << language << ": " << key.toStdString();
            const QVariant rule = map.value(variable);
            ASSERT_EQ(rule.typeId(), QMetaType::QVariantMap)
                << language << ": " << key.toStdString();
            const QVariantMap forms = formsOf(entry);
            for (const auto& [category, form] : forms.asKeyValueRange())
                EXPECT_TRUE(isString(form))
                    << language << ": " << key.toStdString() << " " << category.toStdString();
        }
    }
}

TEST(Catalogs, BothLanguagesCountTheSameTexts) {
    const QStringList english = stringsdict(QStringLiteral("en")).keys();
    EXPECT_FALSE(english.isEmpty());
    EXPECT_EQ(stringsdict(QStringLiteral("ru")).keys(), english);
}

TEST(Catalogs, CountedTextsHaveEveryFormOfTheirLanguage) {
    const struct {
        const char* language;
        QStringList required;
    } languages[] = {
        {"en", {QStringLiteral("one"), QStringLiteral("other")}},
        {"ru", {QStringLiteral("one"), QStringLiteral("few"), QStringLiteral("many")}},
    };
    for (const auto& language : languages) {
        const QVariantMap entries = stringsdict(QString::fromLatin1(language.language));
        for (const auto& [key, entry] : entries.asKeyValueRange()) {
            const QVariantMap forms = formsOf(entry);
            const QString variable = variableOf(entry.toMap());
            EXPECT_TRUE(key.contains(QLatin1Char('{') + variable + QLatin1Char('}')))
                << language.language << ": " << key.toStdString();
            for (const auto& category : language.required)
                EXPECT_TRUE(forms.contains(category))
                    << language.language << ": " << key.toStdString() << " "
                    << category.toStdString();
            for (const auto& [category, form] : forms.asKeyValueRange())
                EXPECT_EQ(placeholders(form.toString()), placeholders(key))
                    << language.language << ": " << key.toStdString() << " "
                    << category.toStdString();
        }
    }
}

// Counted texts are looked up only among the plural forms, so each must be there by the exact
// wording its caller uses.
TEST(Catalogs, HoldTheCountedTextsTheAppLooksUp) {
    const QString counted[] = {
        QStringLiteral("A question must be 1 to {limit} characters."),
        QStringLiteral("The question is longer than {limit} characters."),
        QStringLiteral("{shown} of {total} findings were included, most severe first."),
        QStringLiteral("{shown} of {total} projects were included; choose a project for detail."),
    };
    for (const auto* language : {"en", "ru"}) {
        const QVariantMap entries = stringsdict(QString::fromLatin1(language));
        for (const auto& key : counted)
            EXPECT_TRUE(entries.contains(key)) << language << ": " << key.toStdString();
    }
}

// Keys and places of another desktop would send the person looking for things that do not
// exist here, so the catalogs word them as this desktop has them.
TEST(Catalogs, NameOnlyThisDesktopsKeysAndPlaces) {
    const char* const foreign[] = {
        "⌘", "⌥", "⇧", "↩", "System Settings", "macOS", "keychain group"};
    for (const auto* language : {"en", "ru"}) {
        QStringList texts;
        for (const QVariantMap& file :
             {strings(QString::fromLatin1(language)), stringsdict(QString::fromLatin1(language))})
            for (const auto& [key, value] : file.asKeyValueRange())
                texts << key << (isString(value) ? value.toString() : QString());
        for (const QString& text : texts)
            for (const auto* word : foreign)
                EXPECT_FALSE(text.contains(QString::fromUtf8(word)))
                    << language << ": " << text.toStdString();
    }
}
