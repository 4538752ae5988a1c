#include "RenderedHtml.h"

#include "TarnwickApp/Text/HtmlEscape.h"
#include "TarnwickApp/Text/Rendered.h"

#include <QTextCursor>
#include <QTextDocument>

namespace tarnwick {

QString renderedHtml(const QString& source) {
    if (source.isEmpty())
        return {};
    const StyledText text = rendered(source);
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    const auto appendPlain = [&](int from, int to) {
        appendEscaped(html, QStringView(text.text).mid(from, to - from),
                      QLatin1StringView("<br/>"));
    };
    int at = 0;
    for (const QTextLayout::FormatRange& run : text.formats) {
        appendPlain(at, run.start);
        const int styles = stylesOf(run.format);
        if (styles & emphasis)
            html += QStringLiteral("<i>");
        if (styles & strong)
            html += QStringLiteral("<b>");
        if (styles & inlineCode)
            html += QStringLiteral("<code>");
        appendPlain(run.start, run.start + run.length);
        if (styles & inlineCode)
            html += QStringLiteral("</code>");
        if (styles & strong)
            html += QStringLiteral("</b>");
        if (styles & emphasis)
            html += QStringLiteral("</i>");
        at = run.start + run.length;
    }
    appendPlain(at, int(text.text.size()));
    html += QStringLiteral("</span>");
    return html;
}

void breakRenderedLines(QTextDocument* document) {
    const QString lineBreak(QChar::LineSeparator);
    for (QTextCursor at = document->find(lineBreak); !at.isNull();
         at = document->find(lineBreak, at)) {
        at.removeSelectedText();
        at.insertBlock();
    }
}

} // namespace tarnwick
