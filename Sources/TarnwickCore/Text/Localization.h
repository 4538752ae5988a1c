#pragma once

#include "TarnwickCore/Text/AppLanguage.h"

#include <QJsonValue>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

class Bundle;
class Defaults;

// Values for the named placeholders of a text, by name.
using PlaceholderValues = QMap<QString, QString>;

namespace Localization {

// Defaults key of the stored choice (a raw value of AppLanguage).
inline const QString choiceKey = QStringLiteral("language");
// Older defaults key, a Boolean, read only when `choiceKey` is absent.
inline const QString legacyKey = QStringLiteral("russian");
// Preferred-language list; pinned in the application's own defaults.
inline const QString appleLanguagesKey = QStringLiteral("AppleLanguages");
// Name of the catalog bundle that the build places beside the programs.
inline const QString resourceBundleName = QStringLiteral("ProjectTarnwick_TarnwickCore.bundle");

// The choice from the raw stored value and, when that key is present, the legacy Boolean.
AppLanguage choice(const std::optional<QJsonValue>& stored, std::optional<bool> legacy);
// `ru` when the first preferred language is Russian, else `en`.
QString systemLanguage(const QStringList& preferred);
QString resolve(AppLanguage language, const QStringList& preferred);
// The session's language preference, never the language pinned in our own defaults.
QStringList systemPreferredLanguages();
// Pins the chosen language in the application's defaults, or removes the pin for `system`;
// false when the defaults could not be written.
bool pinBundleLanguage(AppLanguage language, Defaults& defaults);

// `\{([a-z][a-zA-Z0-9_]*)\}`, built once per process; group 1 is the name.
const QRegularExpression& placeholderPattern();
// Distinct placeholder names in order of first appearance.
QStringList placeholders(const QString& text);
// Replaces each placeholder that has a value; anything else stays as written.
QString fill(const QString& text, const PlaceholderValues& values);

// CLDR plural category of `count` for `ru`; any other code follows English.
QString pluralCategory(qint64 count, const QString& language);

// The first folder, among the places the build and the bundle put the catalogs, that holds
// ru.lproj/Localizable.strings.
std::optional<QString> resourceDirectory(const Bundle& main);

} // namespace Localization

} // namespace tarnwick
