#include "TarnwickApp/Text/StyledText.h"

#include "TarnwickApp/Text/HtmlEscape.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

namespace tarnwick {
namespace {

const QChar lineBreak = QChar::LineSeparator;

// Adds the paragraph [start, end) of `styled`'s text to its directions.
void addParagraph(StyledText& styled, int start, int end) {
    const Qt::LayoutDirection direction =
        directionOf(QStringView(styled.text).mid(start, end - start));
    if (styled.directions.isEmpty() || styled.directions.back().direction != direction)
        styled.directions.append({start, direction});
}

// Each line of plain text is a paragraph of its own, as a text view reads plain text.
StyledText fromPlain(const QString& text) {
    StyledText styled;
    styled.text.reserve(text.size());
    int paragraph = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text[index];
        if (c == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
            continue;
        const bool ends = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
        styled.text.append(ends ? lineBreak : c);
        if (ends) {
            addParagraph(styled, paragraph, int(styled.text.size()) - 1);
            paragraph = int(styled.text.size());
        }
    }
    addParagraph(styled, paragraph, int(styled.text.size()));
    styled.linesAreParagraphs = true;
    return styled;
}

// Whatever the toolkit's reader makes of the text: paragraphs become lines.
StyledText fromDocument(const QString& html) {
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    document.setHtml(html);
    StyledText styled;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            styled.text.append(lineBreak);
        const int start = int(styled.text.size());
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            styled.formats.append({int(styled.text.size()), int(part.length()), part.charFormat()});
            styled.text.append(part.text());
        }
        addParagraph(styled, start, int(styled.text.size()));
    }
    return styled;
}

// Where a run's format keeps its styles; the toolkit's writer and layout leave it alone.
constexpr int stylesProperty = QTextFormat::UserProperty + 1;

const QTextCharFormat& formatOf(int styles) {
    static const std::array<QTextCharFormat, 8> formats = [] {
        std::array<QTextCharFormat, 8> made;
        for (int bits = 0; bits < 8; ++bits) {
            QString html = QStringLiteral("x");
            if (bits & inlineCode)
                html = QStringLiteral("<code>%1</code>").arg(html);
            if (bits & strong)
                html = QStringLiteral("<b>%1</b>").arg(html);
            if (bits & emphasis)
                html = QStringLiteral("<i>%1</i>").arg(html);
            const StyledText styled = fromDocument(
                QStringLiteral("<span style=\"white-space: pre-wrap;\">%1</span>").arg(html));
            made[size_t(bits)] = styled.formats.value(0).format;
            made[size_t(bits)].setProperty(stylesProperty, bits);
        }
        return made;
    }();
    return formats[size_t(styles & 7)];
}

std::optional<int> tagStyle(QStringView tag) {
    if (tag == u"i")
        return emphasis;
    if (tag == u"b")
        return strong;
    if (tag == u"code")
        return inlineCode;
    return std::nullopt;
}

std::optional<char32_t> numericReference(QStringView digits) {
    bool ok = false;
    const uint value = digits.startsWith(u'x') || digits.startsWith(u'X')
                           ? digits.mid(1).toUInt(&ok, 16)
                           : digits.toUInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    if (value == 0 || value > 0x10FFFF || QChar::isSurrogate(value))
        return char32_t(QChar::ReplacementCharacter);
    return char32_t(value);
}

// Reads the rich text `rendered` makes: one preserving span holding text, the tags i, b, code
// and br, and character references; nothing else. Gives nothing for any other text.
class RenderedReader {
public:
    explicit RenderedReader(QStringView html) : html_(html) {}

    std::optional<StyledText> read() {
        static const QString open = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
        static const QString close = QStringLiteral("</span>");
        if (!html_.startsWith(open) || !html_.endsWith(close))
            return std::nullopt;
        const QStringView body = html_.mid(open.size(), html_.size() - open.size() - close.size());
        styled_.text.reserve(body.size());
        qsizetype index = 0;
        while (index < body.size()) {
            const qsizetype next = nextSpecial(body, index);
            append(body.mid(index, next - index));
            if (next == body.size())
                break;
            const std::optional<qsizetype> after =
                body[next] == u'<' ? tag(body, next) : reference(body, next);
            if (!after)
                return std::nullopt;
            index = *after;
        }
        closeRun();
        styled_.rendered = true;
        addParagraph(styled_, 0, int(styled_.text.size()));
        return std::move(styled_);
    }

private:
    static qsizetype nextSpecial(QStringView body, qsizetype from) {
        for (qsizetype index = from; index < body.size(); ++index) {
            if (body[index] == u'<' || body[index] == u'&')
                return index;
        }
        return body.size();
    }

    std::optional<qsizetype> tag(QStringView body, qsizetype at) {
        const qsizetype end = body.indexOf(u'>', at);
        if (end < 0)
            return std::nullopt;
        const QStringView name = body.mid(at + 1, end - at - 1);
        if (name == u"br/" || name == u"br") {
            append(QStringView(&lineBreak, 1));
            return end + 1;
        }
        const bool closing = name.startsWith(u'/');
        const std::optional<int> style = tagStyle(closing ? name.mid(1) : name);
        if (!style)
            return std::nullopt;
        closeRun();
        if (closing)
            open_.leave(*style);
        else
            open_.enter(*style);
        return end + 1;
    }

    std::optional<qsizetype> reference(QStringView body, qsizetype at) {
        const qsizetype end = body.indexOf(u';', at);
        if (end < 0 || end - at > 50)
            return std::nullopt;
        const QStringView name = body.mid(at + 1, end - at - 1);
        static const std::array<std::pair<QStringView, QChar>, 5> basic{
            {{u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}}};
        for (const auto& [known, c] : basic) {
            if (name == known) {
                append(QStringView(&c, 1));
                return end + 1;
            }
        }
        if (name.startsWith(u'#')) {
            if (const std::optional<char32_t> c = numericReference(name.mid(1))) {
                append(QString::fromUcs4(&*c, 1));
                return end + 1;
            }
        }
        // A name the reader does not know stays as written, as the toolkit's reader keeps it.
        append(body.mid(at, end + 1 - at));
        return end + 1;
    }

    void append(QStringView part) { styled_.text.append(part); }

    // Ends the run that began at the last change of style.
    void closeRun() {
        const int end = int(styled_.text.size());
        // Unstyled runs take the label's font: a range costs layout time even when empty.
        if (end > runStart_ && open_.bits() != 0)
            styled_.formats.append({runStart_, end - runStart_, formatOf(open_.bits())});
        runStart_ = end;
    }

    QStringView html_;
    StyledText styled_;
    OpenStyles open_;
    int runStart_ = 0;
};

} // namespace

const QTextCharFormat& renderedFormat(int styles) {
    return formatOf(styles);
}

int stylesOf(const QTextCharFormat& format) {
    return format.intProperty(stylesProperty);
}

Qt::LayoutDirection StyledText::directionAt(int position) const {
    const auto after =
        std::upper_bound(directions.cbegin(), directions.cend(), position,
                         [](int at, const Direction& direction) { return at < direction.start; });
    return after == directions.cbegin() ? Qt::LeftToRight : std::prev(after)->direction;
}

int StyledText::directionEnd(int position) const {
    const auto after =
        std::upper_bound(directions.cbegin(), directions.cend(), position,
                         [](int at, const Direction& direction) { return at < direction.start; });
    return after == directions.cend() ? int(text.size()) : after->start;
}

Qt::LayoutDirection directionOf(QStringView paragraph) {
    for (qsizetype index = 0; index < paragraph.size(); ++index) {
        char32_t c = paragraph[index].unicode();
        if (QChar::isHighSurrogate(c) && index + 1 < paragraph.size() &&
            paragraph[index + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(paragraph[index], paragraph[index + 1]);
            ++index;
        }
        switch (QChar::direction(c)) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return Qt::LeftToRight;
}

QString richText(const StyledText& text) {
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    html.reserve(text.text.size() + text.formats.size() * 16 + 64);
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

StyledText styledText(const QString& text, Qt::TextFormat format) {
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return fromPlain(text);
    if (std::optional<StyledText> styled = RenderedReader(text).read())
        return std::move(*styled);
    return fromDocument(text);
}

} // namespace tarnwick
