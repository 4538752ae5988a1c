/*
 * Checks which language is chosen for the toolkit's own texts, and what loading that language does
 * to the words on a Qt button. The choice is tested as a table over a fresh defaults store and a
 * preference list, ending in English when both are empty. The translations act on the whole
 * application, so that test depends on its order: English, Russian, then the translators gone.
 */
#include "TarnwickApp/Shell/ToolkitLanguage.h"

#include "TarnwickCore/Text/Localization.h"
#include "TarnwickPlatform/Defaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QMessageBox>
#include <QTranslator>

#include <gtest/gtest.h>

#include <optional>

namespace tarnwick {
namespace {

TEST(ToolkitLanguage, ThePinnedLanguageWinsOverTheSessionsPreference) {
    struct Case {
        std::optional<QJsonValue> pinned;
        QStringList preferred;
        QString expected;
    };
    const Case cases[] = {
        {QJsonArray{QStringLiteral("ru")}, {QStringLiteral("en-US")}, QStringLiteral("ru")},
        {QJsonArray{QStringLiteral("en")}, {QStringLiteral("ru-RU")}, QStringLiteral("en")},
        {std::nullopt, {QStringLiteral("ru-RU")}, QStringLiteral("ru")},
        {std::nullopt, {}, QStringLiteral("en")},
        // A pin of another shape is no pin.
        {QJsonArray{}, {QStringLiteral("ru")}, QStringLiteral("ru")},
        {QJsonArray{5}, {QStringLiteral("ru")}, QStringLiteral("ru")},
        {QStringLiteral("en"), {QStringLiteral("ru")}, QStringLiteral("ru")},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        // Without a pin the key stays unset, so the preferred list decides.
        if (c.pinned)
            defaults.setValue(Localization::appleLanguagesKey, *c.pinned);
        EXPECT_EQ(toolkitLanguage(defaults, c.preferred), c.expected)
            << c.preferred.join(u',').toStdString();
    }
}

QString cancelButtonText() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Cancel);
    // The ampersand marks a keyboard shortcut and would spoil the comparison.
    return box.button(QMessageBox::Cancel)->text().remove(u'&');
}

TEST(ToolkitLanguage, RussianGivesTheToolkitsButtonsRussianWords) {
    loadToolkitTranslations(QStringLiteral("en"));
    EXPECT_EQ(cancelButtonText(), QStringLiteral("Cancel"));

    loadToolkitTranslations(QStringLiteral("ru"));
    EXPECT_EQ(cancelButtonText(), QStringLiteral("Отмена"));
    // Deleting a QTranslator also uninstalls it, which brings the English words back for whatever
    // runs next in this process.
    qDeleteAll(qApp->findChildren<QTranslator*>());
    EXPECT_EQ(cancelButtonText(), QStringLiteral("Cancel"));
}

} // namespace
} // namespace tarnwick
