#include "TarnwickCore/Text/Localization.h"

#include "TarnwickPlatform/Bundle.h"
#include "TarnwickPlatform/Defaults.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

namespace tarnwick::Localization {

AppLanguage choice(const std::optional<QJsonValue>& stored, std::optional<bool> legacy) {
    if (stored) {
        if (!stored->isString())
            return AppLanguage::system;
        return appLanguage(stored->toString().toLower()).value_or(AppLanguage::system);
    }
    if (legacy)
        return *legacy ? AppLanguage::russian : AppLanguage::english;
    return AppLanguage::system;
}

QString systemLanguage(const QStringList& preferred) {
    if (preferred.isEmpty())
        return QStringLiteral("en");
    const QString first = preferred.first().toLower();
    const bool russian = first == QStringLiteral("ru") || first.startsWith(QStringLiteral("ru-")) ||
                         first.startsWith(QStringLiteral("ru_"));
    return russian ? QStringLiteral("ru") : QStringLiteral("en");
}

QString resolve(AppLanguage language, const QStringList& preferred) {
    return language == AppLanguage::system ? systemLanguage(preferred) : rawValue(language);
}

QStringList systemPreferredLanguages() {
    return QLocale::system().uiLanguages();
}

bool pinBundleLanguage(AppLanguage language, Defaults& defaults) {
    if (language == AppLanguage::system)
        return defaults.remove(appleLanguagesKey);
    return defaults.setValue(appleLanguagesKey, QJsonArray{rawValue(language)});
}

QString pluralCategory(qint64 count, const QString& language) {
    // Through the unsigned type, so that the most negative count has a magnitude too.
    const quint64 n = count < 0 ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
    if (language != QStringLiteral("ru"))
        return n == 1 ? QStringLiteral("one") : QStringLiteral("other");
    if (n % 10 == 1 && n % 100 != 11)
        return QStringLiteral("one");
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14))
        return QStringLiteral("few");
    return QStringLiteral("many");
}

namespace {

// The core library is linked statically into every program, so the bundle that holds its
// code is the running program's.
QString codeBundleParent() {
    return QFileInfo(Bundle::main().path()).absolutePath();
}

QStringList resourceCandidates(const Bundle& main) {
    QStringList candidates;
    if (const auto resources = main.resourceDirectory())
        candidates << *resources;
    for (const QString& root : {main.path(), main.executableDirectory(), codeBundleParent()}) {
        if (root.isEmpty())
            continue;
        const QString bundle = root + QLatin1Char('/') + resourceBundleName;
        candidates << bundle << bundle + QStringLiteral("/Contents/Resources");
    }
    return candidates;
}

} // namespace

std::optional<QString> resourceDirectory(const Bundle& main) {
    for (const QString& candidate : resourceCandidates(main)) {
        if (QFileInfo::exists(candidate + QStringLiteral("/ru.lproj/Localizable.strings")))
            return candidate;
    }
    return std::nullopt;
}

} // namespace tarnwick::Localization
