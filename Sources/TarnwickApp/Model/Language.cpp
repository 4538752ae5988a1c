#include "TarnwickApp/Model/Model.h"

namespace tarnwick {

QString Model::languageCode() const {
    return Localization::resolve(language_, preferredLanguages_());
}

void Model::setLanguage(AppLanguage value) {
    const AppLanguage previous = language_;
    if (previous == value)
        return;
    language_ = value;
    emit languageChanged();
    languageChangedFrom(previous);
}

void Model::languageChangedFrom(AppLanguage previous) {
    // Stored even for `system`, so the older Boolean choice is no longer read.
    const bool stored = defaults_->setValue(Localization::choiceKey, rawValue(language_)) &&
                        Localization::pinBundleLanguage(language_, *defaults_);
    noteStored(Stored::language, stored);
    // Switching to the language the system already prefers changes nothing visible.
    if (Localization::resolve(previous, preferredLanguages_()) == languageCode())
        return;
    // The page already shows the language it reported: no reload.
    if (localeFromPage_)
        return;
    ++localeSeed_;
    emit localeSeedChanged();
}

void Model::adoptPageLocale(const QString& code) {
    const bool known = code == QStringLiteral("en") || code == QStringLiteral("ru");
    if (!known || code == languageCode())
        return;
    localeFromPage_ = true;
    setLanguage(code == QStringLiteral("ru") ? AppLanguage::russian : AppLanguage::english);
    localeFromPage_ = false;
}

} // namespace tarnwick
