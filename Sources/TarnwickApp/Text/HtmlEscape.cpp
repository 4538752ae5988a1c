/*
 * Escapes text for HTML in one pass, copying the stretches between special characters whole.
 */
#include "TarnwickApp/Text/HtmlEscape.h"

namespace tarnwick {

void appendEscaped(QString& html, QStringView characters, QLatin1StringView lineBreak) {
    // Where the characters not yet appended start. For `a<b`, the `<` at 1 appends `a` and `&lt;`
    // and moves this to 2; the append after the loop then adds `b`, or the whole text when nothing
    // was replaced.
    qsizetype kept = 0;
    const auto replace = [&](qsizetype index, QLatin1StringView replacement) {
        html += characters.mid(kept, index - kept);
        html += replacement;
        kept = index + 1;
    };
    for (qsizetype index = 0; index < characters.size(); ++index) {
        switch (characters[index].unicode()) {
        case u'<':
            replace(index, QLatin1StringView("&lt;"));
            break;
        case u'>':
            replace(index, QLatin1StringView("&gt;"));
            break;
        case u'&':
            replace(index, QLatin1StringView("&amp;"));
            break;
        case u'"':
            replace(index, QLatin1StringView("&quot;"));
            break;
        case QChar::LineSeparator:
            replace(index, lineBreak);
            break;
        default:
            break;
        }
    }
    html += characters.mid(kept);
}

} // namespace tarnwick
