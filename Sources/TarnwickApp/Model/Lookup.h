#pragma once

#include "TarnwickCore/Text/Localizer.h"

#include <QString>

namespace tarnwick {

// Text lookups in one interface language.
struct Lookup {
    QString language;

    QString plain(const QString& key) const { return text(key, {}); }
    QString text(const QString& key, const PlaceholderValues& values) const {
        return Localizer::shared().text(key, language, values);
    }
    QString counted(const QString& key, qint64 count, const PlaceholderValues& values) const {
        return Localizer::shared().plural(key, count, language, values);
    }
};

} // namespace tarnwick
