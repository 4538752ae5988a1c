#pragma once

#include "TarnwickCore/Text/Catalog.h"
#include "TarnwickCore/Text/Localization.h"

#include <QString>

namespace tarnwick {

class Bundle;

// Looks a text up by its English wording, fills its placeholders and picks plural forms.
// Language code `ru` selects Russian, any other code English.
class Localizer {
public:
    Localizer(Catalog russian, Catalog english);

    // The process-wide instance, loaded at first use from the main bundle's resource folder.
    static const Localizer& shared();
    // Both catalogs from the resource folder of `main`; a catalog that fails to load is empty.
    static Localizer load(const Bundle& main);

    QString text(const QString& key, const QString& language,
                 const PlaceholderValues& values) const;
    QString plural(const QString& key, qint64 count, const QString& language,
                   const PlaceholderValues& values) const;

private:
    Catalog russian_;
    Catalog english_;
};

} // namespace tarnwick
