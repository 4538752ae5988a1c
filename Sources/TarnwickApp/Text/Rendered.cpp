#include "TarnwickApp/Text/Rendered.h"

#include "TarnwickApp/Text/CharacterReference.h"

#include <QByteArray>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <md4c.h>

#include <vector>

namespace tarnwick {

namespace {

// A hyphen held to what follows it by a word joiner (U+2060).
const QString joinedHyphen = QStringLiteral("-\u2060");

// Lines end at a line feed that does not follow a carriage return: such a pair is one
// character and keeps its line whole.
QStringList lines(const QString& text) {
    QStringList result;
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] == u'\n' && (index == 0 || text[index - 1] != u'\r')) {
            result.append(text.mid(start, index - start));
            start = index + 1;
        }
    }
    result.append(text.mid(start));
    return result;
}

// The marker is two whole characters: a space that carries a combining mark is another
// character than the space.
bool startsWithMarker(const QString& line, qsizetype at) {
    const QStringView rest = QStringView(line).mid(at);
    if (!rest.startsWith(u"- ") && !rest.startsWith(u"* "))
        return false;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line);
    characters.setPosition(at + 2);
    return characters.isAtBoundary();
}

QString withBullet(const QString& line) {
    qsizetype indent = 0;
    while (indent < line.size() && line[indent] == u' ')
        ++indent;
    if (!startsWithMarker(line, indent))
        return line;
    const QStringView rest = QStringView(line).mid(indent);
    return line.left(indent) + QStringLiteral("\u2022 ") + rest.mid(2).toString();
}

// The Markdown reader sees one paragraph: every source line is wrapped in a space character
// that is not indentation, so no line can open a block (heading, quote, list, fence, blank
// line) or lose its leading and trailing spaces, while emphasis still meets whitespace at the
// line's ends. The wrapping bytes are marked and left out of the output.
struct Source {
    QByteArray bytes;
    std::vector<bool> wrapping;

    void append(const QByteArray& part, bool isWrapping) {
        bytes.append(part);
        wrapping.insert(wrapping.end(), size_t(part.size()), isWrapping);
    }
};

Source markdownSource(const QString& text) {
    static const QByteArray wrap = QStringLiteral("\u2000").toUtf8();
    Source source;
    const QStringList physical = QString(text)
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                     .replace(u'\r', u'\n')
                                     .split(u'\n');
    for (qsizetype index = 0; index < physical.size(); ++index) {
        if (index > 0)
            source.append("\n", false);
        source.append(wrap, true);
        source.append(physical[index].toUtf8(), false);
        source.append(wrap, true);
    }
    return source;
}

struct Output {
    const Source* source;
    QString html;

    QString sourceText(const MD_CHAR* text, MD_SIZE size) const {
        const char* begin = source->bytes.constData();
        const qsizetype offset = text - begin;
        if (offset < 0 || offset + qsizetype(size) > source->bytes.size())
            return QString::fromUtf8(text, qsizetype(size));
        QByteArray kept;
        for (qsizetype index = offset; index < offset + qsizetype(size); ++index) {
            if (!source->wrapping[size_t(index)])
                kept.append(begin[index]);
        }
        return QString::fromUtf8(kept);
    }
};

const char* spanTag(MD_SPANTYPE type) {
    switch (type) {
    case MD_SPAN_EM:
        return "i";
    case MD_SPAN_STRONG:
        return "b";
    case MD_SPAN_CODE:
        return "code";
    default:
        return nullptr;
    }
}

int enterSpan(MD_SPANTYPE type, void*, void* userdata) {
    if (const char* tag = spanTag(type))
        static_cast<Output*>(userdata)->html += QStringLiteral("<%1>").arg(QLatin1String(tag));
    return 0;
}

int leaveSpan(MD_SPANTYPE type, void*, void* userdata) {
    if (const char* tag = spanTag(type))
        static_cast<Output*>(userdata)->html += QStringLiteral("</%1>").arg(QLatin1String(tag));
    return 0;
}

int noBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}

int onText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
    auto* output = static_cast<Output*>(userdata);
    switch (type) {
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        output->html += QStringLiteral("<br/>");
        break;
    case MD_TEXT_NULLCHAR:
        output->html += QChar(QChar::ReplacementCharacter);
        break;
    case MD_TEXT_ENTITY: {
        // Decoded here rather than by the label, which knows fewer names and would take a
        // reference to no character (U+0000, a lone surrogate) as it stands.
        const QByteArrayView reference(text, qsizetype(size));
        output->html +=
            decodedReference(reference).value_or(QString::fromUtf8(reference)).toHtmlEscaped();
        break;
    }
    case MD_TEXT_CODE:
        output->html += output->sourceText(text, size).toHtmlEscaped().replace(u'-', joinedHyphen);
        break;
    default:
        output->html += output->sourceText(text, size).toHtmlEscaped();
        break;
    }
    return 0;
}

QString preserved(const QString& html) {
    return QStringLiteral("<span style=\"white-space: pre-wrap;\">%1</span>").arg(html);
}

QString plain(const QString& text) {
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    html.replace(u'\r', QStringLiteral("<br/>"));
    html.replace(u'\n', QStringLiteral("<br/>"));
    return preserved(html);
}

} // namespace

QString withoutHyphenJoiners(QString text) {
    return text.replace(joinedHyphen, QStringLiteral("-"));
}

QString rendered(const QString& text) {
    if (text.isEmpty())
        return {};
    QStringList converted = lines(text);
    for (QString& line : converted)
        line = withBullet(line);
    const Source source = markdownSource(converted.join(u'\n'));

    MD_PARSER parser{};
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_NOINDENTEDCODEBLOCKS;
    parser.enter_block = noBlock;
    parser.leave_block = noBlock;
    parser.enter_span = enterSpan;
    parser.leave_span = leaveSpan;
    parser.text = onText;
    Output output{&source, {}};
    if (md_parse(source.bytes.constData(), MD_SIZE(source.bytes.size()), &parser, &output) != 0)
        return plain(text);
    return preserved(output.html);
}

} // namespace tarnwick
