/*
 * Turns text into the characters, run formats and paragraph directions that a label is laid out
 * from. Plain text goes through plainStyledText, which makes each line ending a U+2028 and then
 * calls readDirections. Rendered runs take their format from a table of eight, read once from
 * small pieces of HTML. directionAt only searches what readDirections stored, so a text that
 * changes needs readDirections again before directionAt is asked.
 */
#include "TarnwickApp/Text/StyledText.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <iterator>

namespace tarnwick {
namespace {

const QChar lineBreak = QChar::LineSeparator;

// The format the toolkit's reader gives the first character of `html`.
QTextCharFormat formatRead(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.begin().begin().fragment().charFormat();
}

// Where a run's format keeps its styles; the toolkit's writer and layout leave it alone.
constexpr int stylesProperty = QTextFormat::UserProperty + 1;

const QTextCharFormat& formatOf(int styles) {
    // Built on the first call and then only read, so references into it stay valid. Code is the
    // innermost tag: bits 5, emphasis and code, reads `<i><code>x</code></i>` inside the span.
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
            made[size_t(bits)] = formatRead(
                QStringLiteral("<span style=\"white-space: pre-wrap;\">%1</span>").arg(html));
            // Set after the HTML is read, so that stylesOf gets the bits back from the format
            // alone.
            made[size_t(bits)].setProperty(stylesProperty, bits);
        }
        return made;
    }();
    return formats[size_t(styles & 7)];
}

// The direction a paragraph reads in, as a text document decides it: that of its first
// character of a strong direction, left to right when it has none.
Qt::LayoutDirection directionOf(QStringView paragraph) {
    for (qsizetype index = 0; index < paragraph.size(); ++index) {
        char32_t c = paragraph[index].unicode();
        // A character outside the BMP has its direction only as a whole code point, so its two
        // halves are joined and stepped over together.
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

} // namespace

const QTextCharFormat& renderedFormat(int styles) {
    return formatOf(styles);
}

int stylesOf(const QTextCharFormat& format) {
    return format.intProperty(stylesProperty);
}

Qt::LayoutDirection StyledText::directionAt(int position) const {
    // Finds the first stretch that starts after `position`; the one before it holds the position.
    // With stretches at 0 and 10, position 9 falls in the first and 10 in the second. An empty
    // list gives left to right.
    const auto after =
        std::upper_bound(directions.cbegin(), directions.cend(), position,
                         [](int at, const Direction& direction) { return at < direction.start; });
    return after == directions.cbegin() ? Qt::LeftToRight : std::prev(after)->direction;
}

StyledText::Paragraph StyledText::paragraphAround(int position) const {
    const QStringView all(text);
    // A position on a break belongs to the paragraph which that break ends: in "ab", U+2028, "cd",
    // position 2 gives 0 to 2, and position 3 gives 3 to 5.
    const qsizetype end = all.indexOf(lineBreak, position);
    return {int(all.left(position).lastIndexOf(lineBreak) + 1),
            end < 0 ? int(all.size()) : int(end)};
}

void readDirections(StyledText& styled) {
    styled.directions.clear();
    const QStringView all(styled.text);
    // `<=` gives an empty text, or the empty line after a final break, its own pass, so the list
    // always gets a stretch at 0.
    for (qsizetype start = 0; start <= all.size();) {
        qsizetype end = all.indexOf(lineBreak, start);
        if (end < 0)
            end = all.size();
        const Qt::LayoutDirection direction = directionOf(all.mid(start, end - start));
        if (styled.directions.isEmpty() || styled.directions.back().direction != direction)
            styled.directions.append({int(start), direction});
        start = end + 1;
    }
}

// Each line of plain text is a paragraph of its own, as a text view reads plain text.
StyledText plainStyledText(const QString& text) {
    StyledText styled;
    styled.text.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text[index];
        // The line feed that follows writes the break, so "a\r\nb" becomes three characters, not
        // four. Positions in the styled text can therefore differ from those in `text`.
        if (c == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
            continue;
        const bool ends = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
        styled.text.append(ends ? lineBreak : c);
    }
    readDirections(styled);
    return styled;
}

} // namespace tarnwick
