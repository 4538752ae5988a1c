#pragma once

#include <QString>

namespace tarnwick {

// What a real text view is given to show `source` as `rendered` styles it, so that the label can
// be judged against the view: one preserving span, its runs in the tags i, b and code, its line
// breaks as br.
QString renderedHtml(const QString& source);

} // namespace tarnwick
