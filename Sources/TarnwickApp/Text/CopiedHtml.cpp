#include "TarnwickApp/Text/CopiedHtml.h"

#include "TarnwickApp/Text/HtmlEscape.h"

#include <QHash>
#include <QMutex>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>

namespace tarnwick {
namespace {

// The formats the toolkit's reader gives the one paragraph of rendered text and its unstyled
// runs, so that a part of it copies as the whole would.
struct RenderedParagraph {
    QTextBlockFormat block;
    QTextCharFormat blockCharacters;
    QTextCharFormat plain;
};

const RenderedParagraph& renderedParagraph() {
    static const RenderedParagraph paragraph = [] {
        QTextDocument document;
        document.setHtml(QStringLiteral("<span style=\"white-space: pre-wrap;\">x</span>"));
        const QTextBlock block = document.begin();
        return RenderedParagraph{block.blockFormat(), block.charFormat(),
                                 block.begin().fragment().charFormat()};
    }();
    return paragraph;
}

// The style runs of [start, end): each part of it with the styles it is in, 0 between runs.
template <typename Visit> bool forEachRun(const StyledText& text, int start, int end, Visit visit) {
    const auto& formats = text.formats;
    auto run = std::upper_bound(formats.cbegin(), formats.cend(), start,
                                [](int at, const QTextLayout::FormatRange& format) {
                                    return at < format.start + format.length;
                                });
    for (int at = start; at < end;) {
        const bool styled = run != formats.cend() && run->start <= at;
        const int next = styled                  ? std::min(end, run->start + run->length)
                         : run != formats.cend() ? std::min(end, run->start)
                                                 : end;
        if (!visit(at, next, styled ? &*run : nullptr))
            return false;
        if (styled)
            ++run;
        at = next;
    }
    return true;
}

// Characters written between two looks at whether the copy is still wanted, so that even a
// copy of one long run stops part-way.
constexpr qsizetype writtenBetweenChecks = 64 * 1024;

} // namespace

QString documentHtml(const StyledText& text, const QFont& font, int start, int end) {
    const RenderedParagraph& paragraph = renderedParagraph();
    QTextDocument part;
    part.setUndoRedoEnabled(false);
    part.setDefaultFont(font);
    QTextCursor cursor(&part);
    // In one edit, so that no insertion places its caret, which lays out the paragraph so far.
    cursor.beginEditBlock();
    cursor.setBlockFormat(paragraph.block);
    cursor.setBlockCharFormat(paragraph.blockCharacters);
    // Each line is a paragraph of its own.
    forEachRun(text, start, end, [&](int from, int to, const QTextLayout::FormatRange* run) {
        const QStringList lines = text.text.mid(from, to - from).split(QChar::LineSeparator);
        for (qsizetype line = 0; line < lines.size(); ++line) {
            if (line > 0)
                cursor.insertBlock(paragraph.block, paragraph.blockCharacters);
            cursor.insertText(lines[line], run ? run->format : paragraph.plain);
        }
        return true;
    });
    cursor.endEditBlock();
    cursor.select(QTextCursor::Document);
    return QTextDocumentFragment(cursor).toHtml();
}

namespace {

// The frame of a copy in `font`, from what the toolkit's writer gives for a character in
// each style.
HtmlFrame writtenFrame(const QFont& font) {
    // A character no text holds where the toolkit's writer leaves it as it is.
    const QChar marker(0xE000);
    const auto written = [&](int styles) {
        StyledText one;
        one.text = QString(marker);
        if (styles != 0)
            one.formats.append({0, 1, renderedFormat(styles)});
        return documentHtml(one, font, 0, 1);
    };
    HtmlFrame frame;
    const QString plain = written(0);
    const qsizetype at = plain.indexOf(marker);
    frame.before = plain.left(at);
    frame.after = plain.mid(at + 1);
    for (int styles = 1; styles < int(frame.runs.size()); ++styles) {
        const QString html = written(styles);
        const qsizetype marked = html.indexOf(marker);
        const qsizetype closed = html.size() - frame.after.size();
        frame.runs[size_t(styles)] = {html.mid(at, marked - at),
                                      html.mid(marked + 1, closed - marked - 1)};
    }
    return frame;
}

} // namespace

HtmlFrame htmlFrame(const QFont& font) {
    static QMutex mutex;
    static QHash<QString, HtmlFrame> frames;
    const QString key = font.key();
    {
        const QMutexLocker locked(&mutex);
        if (const auto found = frames.constFind(key); found != frames.cend())
            return *found;
    }
    // Written outside the lock, so that the window never waits for a worker writing a frame.
    const HtmlFrame frame = writtenFrame(font);
    const QMutexLocker locked(&mutex);
    return *frames.insert(key, frame);
}

std::optional<QString> copiedHtml(const StyledText& text, int start, int end,
                                  const HtmlFrame& frame, const std::atomic<bool>* cancelled) {
    const QStringView part = QStringView(text.text).mid(start, end - start);
    if (part.contains(QChar::ParagraphSeparator) || part.contains(QChar::LineSeparator) ||
        part.contains(u'\n') || part.contains(u'\r'))
        return std::nullopt;
    QString html;
    html.reserve(frame.before.size() + part.size() + frame.after.size());
    html += frame.before;
    int open = 0;
    qsizetype unchecked = 0;
    const auto wanted = [&](qsizetype written) {
        unchecked += written;
        if (unchecked < writtenBetweenChecks)
            return true;
        unchecked = 0;
        return !cancelled || !cancelled->load();
    };
    const bool whole =
        forEachRun(text, start, end, [&](int from, int to, const QTextLayout::FormatRange* run) {
            // Runs of the same styles side by side are one run to the writer.
            const int styles = run ? stylesOf(run->format) : 0;
            if (styles != open) {
                html += frame.runs[size_t(open)].second;
                html += frame.runs[size_t(styles)].first;
                open = styles;
            }
            for (int at = from; at < to; at += int(writtenBetweenChecks)) {
                const int slice = std::min(to - at, int(writtenBetweenChecks));
                appendEscaped(html, part.mid(at - start, slice), QLatin1StringView("<br />"));
                if (!wanted(slice))
                    return false;
            }
            // Each run counts, so that many short runs are checked as often.
            return wanted(1);
        });
    if (!whole)
        return std::nullopt;
    html += frame.runs[size_t(open)].second;
    html += frame.after;
    return html;
}

} // namespace tarnwick
