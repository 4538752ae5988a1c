#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

class Defaults;

// The language of the toolkit's own texts (standard buttons, context menus) for this launch:
// the language pinned in the application's defaults, else the session's first preference.
QString toolkitLanguage(const Defaults& defaults, const QStringList& preferred);

// Installs the toolkit's translations for `language`, when it is Russian and they are
// installed; English needs none.
void loadToolkitTranslations(const QString& language);

} // namespace tarnwick
