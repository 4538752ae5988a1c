#include "TarnwickApp/Text/SelectableText.h"

#include "TarnwickApp/Text/Rendered.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <future>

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

// A copy that gives its HTML only when asked for it, as a text view's copy does: making it
// costs as much as the copied part is long.
class LazyHtml final : public QMimeData {
public:
    explicit LazyHtml(std::function<QString()> html) : html_(std::move(html)) {}

    QStringList formats() const override {
        return QMimeData::formats() << QStringLiteral("text/html");
    }
    bool hasFormat(const QString& type) const override {
        return type == u"text/html" || QMimeData::hasFormat(type);
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType kind) const override {
        if (type != u"text/html")
            return QMimeData::retrieveData(type, kind);
        if (html_) {
            cached_ = html_();
            html_ = nullptr;
        }
        return cached_;
    }

private:
    mutable std::function<QString()> html_;
    mutable QString cached_;
};

// A text view's plain copy: lines and paragraphs end in a line feed, a no-break space is a
// space.
QString plainCopy(QString text) {
    for (QChar& c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return text;
}

// The part [start, end) of the one paragraph, in its runs, as a document of its own.
QString renderedPart(const StyledText& text, const QFont& font, int start, int end) {
    const RenderedParagraph& paragraph = renderedParagraph();
    QTextDocument part;
    part.setUndoRedoEnabled(false);
    part.setDefaultFont(font);
    QTextCursor cursor(&part);
    // In one edit, so that no insertion places its caret, which lays out the paragraph so far.
    cursor.beginEditBlock();
    cursor.setBlockFormat(paragraph.block);
    cursor.setBlockCharFormat(paragraph.blockCharacters);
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
        cursor.insertText(text.text.mid(at, next - at), styled ? run->format : paragraph.plain);
        if (styled)
            ++run;
        at = next;
    }
    cursor.endEditBlock();
    cursor.select(QTextCursor::Document);
    return QTextDocumentFragment(cursor).toHtml();
}

// The most characters read to find the word at a position in a run without spaces.
constexpr int longestWordRead = 8192;

} // namespace

SelectableText::SelectableText(std::shared_ptr<const StyledText> styled, const QString& source,
                               Qt::TextFormat format, const QFont& font)
    : styled_(std::move(styled)), source_(source),
      rich_(format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(source))),
      font_(font) {}

SelectableText::~SelectableText() = default;

SelectableText::Range SelectableText::wordAt(int position) const {
    const std::optional<Range> word = findWord(position, [](QTextCursor& cursor) {
        cursor.select(QTextCursor::WordUnderCursor);
        return std::optional<Range>(Range{cursor.selectionStart(), cursor.selectionEnd()});
    });
    return *word;
}

std::optional<SelectableText::Range> SelectableText::wordAround(int position) const {
    return findWord(position, [](QTextCursor& cursor) -> std::optional<Range> {
        if (!cursor.movePosition(QTextCursor::StartOfWord))
            return std::nullopt;
        const int start = cursor.position();
        if (!cursor.movePosition(QTextCursor::EndOfWord))
            return std::nullopt;
        return Range{start, cursor.position()};
    });
}

// Words end at spaces and at separators: what a cursor finds of words around a position of
// rendered text, it finds among the characters from the one that ends the word in front of
// it to the one after its own. Of a longer run without either, only the part around the
// position is read: a word that reaches an end of the part reaches that end of the run.
std::optional<SelectableText::Range> SelectableText::findWord(int position,
                                                              const WordFinder& find) const {
    if (!styled_->rendered) {
        QTextCursor cursor(&document());
        cursor.setPosition(position);
        return find(cursor);
    }
    const QString& text = styled_->text;
    const auto separates = [&text](int index) {
        return QStringView(u".,;:/-").contains(text[index]);
    };
    const auto ends = [&](int index) { return text[index].isSpace() || separates(index); };
    const bool inRun = position < size() && !text[position].isSpace();
    int runStart = position;
    while (!inRun && runStart > 0 && text[runStart - 1].isSpace())
        --runStart;
    while (runStart > 0 && !ends(runStart - 1))
        --runStart;
    int runEnd = position;
    while (runEnd < size() && separates(runEnd))
        ++runEnd;
    while (runEnd < size() && !ends(runEnd))
        ++runEnd;
    Range read{std::max(0, runStart - 2), std::min(size(), runEnd + 2)};
    if (inRun && read.end - read.start > longestWordRead) {
        read.start = std::max(read.start, position - longestWordRead / 2);
        read.end = std::min(read.end, position + longestWordRead / 2);
    }
    QTextDocument part;
    part.setUndoRedoEnabled(false);
    QTextCursor cursor(&part);
    cursor.insertText(text.mid(read.start, read.end - read.start));
    cursor.setPosition(position - read.start);
    std::optional<Range> found = find(cursor);
    if (!found)
        return std::nullopt;
    found->start += read.start;
    found->end += read.start;
    if (found->start == read.start && read.start > runStart)
        found->start = runStart;
    if (found->end == read.end && read.end < runEnd)
        found->end = runEnd;
    return found;
}

bool SelectableText::endsParagraph(int position) const {
    if (styled_->rendered)
        return false;
    const QTextBlock block = document().findBlock(position);
    return block.isValid() && block.next().isValid() &&
           position == block.position() + block.length() - 1;
}

SelectableText::Range SelectableText::paragraphAt(int position) const {
    const Range block = blockAt(position);
    return {block.start, std::min(size(), block.end + 1)};
}

SelectableText::Range SelectableText::blockAt(int position) const {
    if (styled_->rendered)
        return {0, size()};
    const QTextBlock block = document().findBlock(position);
    return {block.position(), block.position() + block.length() - 1};
}

QString SelectableText::selected(int start, int end) const {
    if (styled_->rendered)
        return styled_->text.mid(start, end - start);
    QTextCursor cursor(&document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

QString SelectableText::plainText() const {
    return styled_->rendered ? plainCopy(styled_->text) : document().toPlainText();
}

QMimeData* SelectableText::mimeData(int start, int end, Html when) const {
    // Rich text copies as written, without the joiners that only hold a command's hyphens to
    // its lines.
    const bool rich = rich_;
    const auto written = [rich](QString text) {
        return rich ? withoutHyphenJoiners(std::move(text)) : text;
    };
    std::function<QString()> html;
    if (!styled_->rendered) {
        html = [html = fragmentHtml(start, end), written] { return written(html); };
    } else if (when == Html::whenAsked) {
        html = [styled = styled_, font = font_, start, end, written] {
            return written(renderedPart(*styled, font, start, end));
        };
    } else {
        auto made = std::make_shared<std::promise<QString>>();
        html = [future = made->get_future().share()] { return future.get(); };
        QThreadPool::globalInstance()->start(
            [made, styled = styled_, font = font_, start, end, written] {
                made->set_value(written(renderedPart(*styled, font, start, end)));
            });
    }
    auto* data = new LazyHtml(std::move(html));
    data->setText(written(plainCopy(selected(start, end))));
    return data;
}

QTextDocument& SelectableText::document() const {
    if (document_)
        return *document_;
    document_ = std::make_unique<QTextDocument>();
    document_->setUndoRedoEnabled(false);
    document_->setDefaultFont(font_);
    if (rich_) {
        document_->setHtml(source_);
        return *document_;
    }
    // As a text view takes plain text: in the format its cursor had before.
    const QTextCharFormat format = QTextCursor(document_.get()).charFormat();
    document_->setPlainText(source_);
    QTextCursor all(document_.get());
    all.select(QTextCursor::Document);
    all.setCharFormat(format);
    return *document_;
}

QString SelectableText::fragmentHtml(int start, int end) const {
    QTextCursor cursor(&document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return QTextDocumentFragment(cursor).toHtml();
}

} // namespace tarnwick
