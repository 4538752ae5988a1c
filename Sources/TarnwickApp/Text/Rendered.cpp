#include "TarnwickApp/Text/Rendered.h"

#include "TarnwickApp/Text/CharacterReference.h"

#include <QByteArray>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <md4c.h>

#include <array>
#include <optional>
#include <vector>

namespace tarnwick {

namespace {

// The spans of each style open at a point of the Markdown as md4c enters and leaves them, nested
// spans of a style counted, and the styles they give the characters there.
class OpenStyles {
public:
    // `style` is one bit of `RunStyle`.
    void enter(int style) { ++counts_[indexOf(style)]; }
    void leave(int style) { --counts_[indexOf(style)]; }
    // The bits of `RunStyle` that at least one open span gives.
    int bits() const {
        return (counts_[0] > 0 ? emphasis : 0) | (counts_[1] > 0 ? strong : 0) |
               (counts_[2] > 0 ? inlineCode : 0);
    }

private:
    static std::size_t indexOf(int style) {
        return style == emphasis ? 0 : style == strong ? 1 : 2;
    }

    std::array<int, 3> counts_{};
};

// A hyphen held to what follows it by a word joiner.
const QString joinedHyphen = QStringLiteral("-") + QChar(hyphenJoiner);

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

// The styled text as md4c reports it: characters appended as they come, a run for each stretch
// of text in one set of styles.
struct Output {
    const Source* source;
    const std::atomic<bool>* cancelled;
    StyledText styled;
    OpenStyles open{};
    int runStart = 0;
    int runStyles = 0;
    int calls = 0;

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

    // Appends characters in the styles open now; a run ends where the styles change.
    void append(QStringView characters) {
        if (characters.isEmpty())
            return;
        const int at = int(styled.text.size());
        if (open.bits() != runStyles) {
            closeRun(at);
            runStart = at;
            runStyles = open.bits();
        }
        styled.text.append(characters);
    }

    void closeRun(int end) {
        // Unstyled runs take the label's font: a range costs layout time even when empty.
        if (end > runStart && runStyles != 0)
            styled.formats.append({runStart, end - runStart, renderedFormat(runStyles)});
    }

    // Whether to stop: asked now and then, as md4c stops when a callback says so.
    bool stopping() { return cancelled && ++calls % 4096 == 0 && cancelled->load(); }
};

std::optional<int> spanStyle(MD_SPANTYPE type) {
    switch (type) {
    case MD_SPAN_EM:
        return emphasis;
    case MD_SPAN_STRONG:
        return strong;
    case MD_SPAN_CODE:
        return inlineCode;
    default:
        return std::nullopt;
    }
}

int enterSpan(MD_SPANTYPE type, void*, void* userdata) {
    auto* output = static_cast<Output*>(userdata);
    if (const std::optional<int> style = spanStyle(type))
        output->open.enter(*style);
    return output->stopping() ? 1 : 0;
}

int leaveSpan(MD_SPANTYPE type, void*, void* userdata) {
    auto* output = static_cast<Output*>(userdata);
    if (const std::optional<int> style = spanStyle(type))
        output->open.leave(*style);
    return 0;
}

int noBlock(MD_BLOCKTYPE, void*, void*) {
    return 0;
}

const QChar lineBreak = QChar::LineSeparator;
const QChar replacement = QChar::ReplacementCharacter;

int onText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
    auto* output = static_cast<Output*>(userdata);
    switch (type) {
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
        output->append(QStringView(&lineBreak, 1));
        break;
    case MD_TEXT_NULLCHAR:
        output->append(QStringView(&replacement, 1));
        break;
    case MD_TEXT_ENTITY: {
        // Decoded here: every HTML5 name, and no character for a number that names none.
        const QByteArrayView reference(text, qsizetype(size));
        output->append(decodedReference(reference).value_or(QString::fromUtf8(reference)));
        break;
    }
    case MD_TEXT_CODE:
        output->append(output->sourceText(text, size).replace(u'-', joinedHyphen));
        break;
    default:
        output->append(output->sourceText(text, size));
        break;
    }
    return output->stopping() ? 1 : 0;
}

} // namespace

QString withoutHyphenJoiners(QString text) {
    return text.replace(joinedHyphen, QStringLiteral("-"));
}

std::optional<StyledText> renderedText(const QString& text, const std::atomic<bool>* cancelled) {
    StyledText styled;
    if (!text.isEmpty()) {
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
        Output output{&source, cancelled, {}};
        if (md_parse(source.bytes.constData(), MD_SIZE(source.bytes.size()), &parser, &output) ==
            0) {
            output.closeRun(int(output.styled.text.size()));
            styled = std::move(output.styled);
        } else if (cancelled && cancelled->load()) {
            return std::nullopt;
        } else {
            // A text the Markdown reader refuses shows character for character.
            styled = plainStyledText(text);
        }
    }
    styled.rendered = true;
    readDirections(styled);
    return styled;
}

StyledText rendered(const QString& text) {
    return *renderedText(text);
}

} // namespace tarnwick
