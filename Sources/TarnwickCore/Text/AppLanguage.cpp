#include "TarnwickCore/Text/AppLanguage.h"

namespace tarnwick {

QString rawValue(AppLanguage language) {
    switch (language) {
    case AppLanguage::english:
        return QStringLiteral("en");
    case AppLanguage::russian:
        return QStringLiteral("ru");
    case AppLanguage::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<AppLanguage> appLanguage(const QString& rawValue) {
    for (const AppLanguage language : allAppLanguages) {
        if (tarnwick::rawValue(language) == rawValue)
            return language;
    }
    return std::nullopt;
}

} // namespace tarnwick
