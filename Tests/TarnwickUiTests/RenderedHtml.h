#pragma once

#include <QString>

class QTextDocument;

namespace tarnwick {

// What a real text view is given to show `source` as `rendered` styles it, so that the label can
// be judged against the view: one preserving span, its runs in the tags i, b and code, its line
// breaks as br.
QString renderedHtml(const QString& source);

// Makes each line of the rendered text `document` holds a paragraph of its own, as the label
// reads it.
void breakRenderedLines(QTextDocument* document);

} // namespace tarnwick
