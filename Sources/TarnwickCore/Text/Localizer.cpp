#include "TarnwickCore/Text/Localizer.h"

#include "TarnwickPlatform/Bundle.h"

namespace tarnwick {

namespace {

// A catalog that cannot be loaded is left empty, so its texts show in English.
Catalog loadOrEmpty(const QString& folder) {
    try {
        return Catalog::load(folder);
    } catch (const CatalogError&) {
        return {};
    }
}

const Catalog::Forms* formsOf(const Catalog& catalog, const QString& key) {
    const auto found = catalog.plurals.constFind(key);
    return found == catalog.plurals.cend() ? nullptr : &*found;
}

// The form for the category, else the `other` form, else nothing.
const QString* formFor(const Catalog::Forms& forms, const QString& category) {
    for (const QString& wanted : {category, QStringLiteral("other")}) {
        const auto found = forms.constFind(wanted);
        if (found != forms.cend())
            return &*found;
    }
    return nullptr;
}

} // namespace

Localizer::Localizer(Catalog russian, Catalog english)
    : russian_(std::move(russian)), english_(std::move(english)) {}

const Localizer& Localizer::shared() {
    static const Localizer instance = load(Bundle::main());
    return instance;
}

Localizer Localizer::load(const Bundle& main) {
    const auto folder = Localization::resourceDirectory(main);
    if (!folder)
        return {{}, {}};
    Catalog russian = loadOrEmpty(*folder + QStringLiteral("/ru.lproj"));
    Catalog english = loadOrEmpty(*folder + QStringLiteral("/en.lproj"));
    return {std::move(russian), std::move(english)};
}

QString Localizer::text(const QString& key, const QString& language,
                        const PlaceholderValues& values) const {
    const auto translated = russian_.strings.constFind(key);
    const bool russian = language == QStringLiteral("ru") && translated != russian_.strings.cend();
    return Localization::fill(russian ? *translated : key, values);
}

QString Localizer::plural(const QString& key, qint64 count, const QString& language,
                          const PlaceholderValues& values) const {
    const bool russian = language == QStringLiteral("ru");
    const Catalog::Forms* forms = formsOf(russian ? russian_ : english_, key);
    if (!forms)
        forms = formsOf(english_, key);
    if (!forms)
        return Localization::fill(key, values);

    // A Russian lookup that falls back to the English forms also takes the English rule.
    const bool russianRule = russian && russian_.plurals.contains(key);
    const QString category = Localization::pluralCategory(
        count, russianRule ? QStringLiteral("ru") : QStringLiteral("en"));
    const QString* form = formFor(*forms, category);
    return Localization::fill(form ? *form : key, values);
}

} // namespace tarnwick
