#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace tarnwick {

// Appends `characters` to `html` escaped as QString::toHtmlEscaped escapes them, each line
// separator (U+2028) as `lineBreak`.
void appendEscaped(QString& html, QStringView characters, QLatin1StringView lineBreak);

} // namespace tarnwick
