#include "TarnwickApp/Text/StyledText.h"

#include <QTextBlock>
#include <QTextDocument>

#include <array>
#include <optional>

namespace tarnwick {
namespace {

const QChar lineBreak = QChar::LineSeparator;

StyledText fromPlain(const QString& text) {
    StyledText styled;
    styled.text.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text[index];
        if (c == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n')
            continue;
        styled.text.append(c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator ? lineBreak
                                                                                      : c);
    }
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
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            styled.formats.append({int(styled.text.size()), int(part.length()), part.charFormat()});
            styled.text.append(part.text());
        }
    }
    return styled;
}

// The styles that `rendered` marks with a tag, as bits.
enum Style { italic = 1, bold = 2, code = 4 };

// The format the toolkit's reader gives a run in these styles, so that drawn text matches
// the text view's exactly.
const QTextCharFormat& formatOf(int styles) {
    static const std::array<QTextCharFormat, 8> formats = [] {
        std::array<QTextCharFormat, 8> made;
        for (int bits = 0; bits < 8; ++bits) {
            QString html = QStringLiteral("x");
            if (bits & code)
                html = QStringLiteral("<code>%1</code>").arg(html);
            if (bits & bold)
                html = QStringLiteral("<b>%1</b>").arg(html);
            if (bits & italic)
                html = QStringLiteral("<i>%1</i>").arg(html);
            const StyledText styled = fromDocument(
                QStringLiteral("<span style=\"white-space: pre-wrap;\">%1</span>").arg(html));
            made[size_t(bits)] = styled.formats.value(0).format;
        }
        return made;
    }();
    return formats[size_t(styles & 7)];
}

std::optional<int> tagStyle(QStringView tag) {
    if (tag == u"i")
        return italic;
    if (tag == u"b")
        return bold;
    if (tag == u"code")
        return code;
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
        counts_[indexOf(*style)] += closing ? -1 : 1;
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

    static int indexOf(int style) { return style == italic ? 0 : style == bold ? 1 : 2; }

    int styles() const {
        return (counts_[0] > 0 ? italic : 0) | (counts_[1] > 0 ? bold : 0) |
               (counts_[2] > 0 ? code : 0);
    }

    void append(QStringView part) { styled_.text.append(part); }

    // Ends the run that began at the last change of style.
    void closeRun() {
        const int end = int(styled_.text.size());
        // Unstyled runs take the label's font: a range costs layout time even when empty.
        if (end > runStart_ && styles() != 0)
            styled_.formats.append({runStart_, end - runStart_, formatOf(styles())});
        runStart_ = end;
    }

    QStringView html_;
    StyledText styled_;
    std::array<int, 3> counts_{};
    int runStart_ = 0;
};

} // namespace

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
