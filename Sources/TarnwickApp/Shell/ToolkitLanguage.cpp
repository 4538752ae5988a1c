/*
 * Picks the language for the toolkit's own texts, a pinned choice before the preferred list, and
 * installs Qt's Russian translation when asked for it.
 */
#include "TarnwickApp/Shell/ToolkitLanguage.h"

#include "TarnwickCore/Text/Localization.h"
#include "TarnwickPlatform/Defaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLibraryInfo>
#include <QTranslator>

namespace tarnwick {

QString toolkitLanguage(const Defaults& defaults, const QStringList& preferred) {
    const std::optional<QJsonValue> pinned = defaults.value(Localization::appleLanguagesKey);
    // A missing value, one that is not an array and an empty array all give an empty list here, so
    // `preferred` decides.
    const QJsonArray list = pinned ? pinned->toArray() : QJsonArray();
    if (!list.isEmpty() && list.first().isString())
        return Localization::systemLanguage({list.first().toString()});
    return Localization::systemLanguage(preferred);
}

void loadToolkitTranslations(const QString& language) {
    if (language != QStringLiteral("ru"))
        return;
    // Owned by the application object, because installing a translator does not take ownership and
    // it must outlive this call.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace tarnwick
