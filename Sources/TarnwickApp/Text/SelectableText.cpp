#include "TarnwickApp/Text/SelectableText.h"

#include "TarnwickApp/Text/CopiedHtml.h"
#include "TarnwickApp/Text/PlainCopy.h"
#include "TarnwickApp/Text/Rendered.h"
#include "TarnwickApp/Text/TextPool.h"
#include "TarnwickApp/Text/WordSeparators.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>

namespace tarnwick {
namespace {

// The HTML of a copy, for the programs that ask for it, as a text view's copy offers it. A
// short part's HTML is written when a program asks for it. A long one's is written by a worker
// from the moment of the copy and offered once it is written: until then a program that asks
// finds the text alone, and the window never waits for it.
class CopiedData final : public QMimeData {
public:
    struct Made {
        std::atomic<bool> done = false;
        std::atomic<bool> cancelled = false;
        QString html;
    };

    explicit CopiedData(std::function<QString()> html) : html_(std::move(html)) {}
    explicit CopiedData(std::shared_ptr<Made> made) : made_(std::move(made)) {}
    ~CopiedData() override {
        if (!made_)
            return;
        made_->cancelled = true;
        // A long copy's HTML may run to a hundred megabytes: a worker frees it.
        textPool().start([made = std::move(made_)] {});
    }

    QStringList formats() const override {
        QStringList formats = QMimeData::formats();
        if (offersHtml())
            formats << QStringLiteral("text/html");
        return formats;
    }
    bool hasFormat(const QString& type) const override {
        return (type == u"text/html" && offersHtml()) || QMimeData::hasFormat(type);
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType kind) const override {
        if (type != u"text/html")
            return QMimeData::retrieveData(type, kind);
        if (html_) {
            cached_ = html_();
            html_ = nullptr;
        }
        if (made_ && made_->done)
            return made_->html;
        return cached_.isNull() ? QVariant() : QVariant(cached_);
    }

private:
    bool offersHtml() const { return !made_ || made_->done; }

    mutable std::function<QString()> html_;
    mutable QString cached_;
    std::shared_ptr<Made> made_;
};

// The HTML of [start, end) of rendered text: written in one pass where it can be, else by way of
// a document.
QString renderedHtml(const StyledText& text, const QFont& font, int start, int end) {
    if (std::optional<QString> html = copiedHtml(text, start, end, htmlFrame(font)))
        return std::move(*html);
    return documentHtml(text, font, start, end);
}

// Copies up to this long have their HTML written when a program asks for it: a few
// milliseconds at most.
constexpr int writtenWhenAsked = 64 * 1024;

// The most characters read to find the word at a position in a run without spaces.
constexpr int longestWordRead = 8192;

} // namespace

SelectableText::SelectableText(std::shared_ptr<const StyledText> styled, const QString& plain,
                               const QFont& font)
    : styled_(std::move(styled)), plain_(plain), font_(font) {}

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
    const auto separates = [&text](int index) { return separatesWords(text[index]); };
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

SelectableText::Range SelectableText::paragraphAt(int position) const {
    const Range block = blockAt(position);
    return {block.start, std::min(size(), block.end + 1)};
}

SelectableText::Range SelectableText::blockAt(int position) const {
    const StyledText::Paragraph paragraph = styled_->paragraphAround(position);
    return {paragraph.start, paragraph.end};
}

QString SelectableText::selected(int start, int end) const {
    if (styled_->rendered)
        return styled_->text.mid(start, end - start)
            .replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    QTextCursor cursor(&document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

QString SelectableText::plain(int start, int end) const {
    return plainOf(start, end, false);
}

QString SelectableText::plainText() const {
    return styled_->rendered ? plainOf(0, size(), false) : document().toPlainText();
}

QString SelectableText::plainOf(int start, int end, bool copied) const {
    const bool withoutJoiners = copied && styled_->rendered;
    if (styled_->rendered)
        return plainCopy(QStringView(styled_->text).mid(start, end - start), withoutJoiners);
    return plainCopy(selected(start, end), withoutJoiners);
}

QMimeData* SelectableText::mimeData(int start, int end) const {
    // Rich text copies as written, without the joiners that only hold a command's hyphens to
    // its lines.
    const bool rich = styled_->rendered;
    const auto written = [rich](QString text) {
        return rich ? withoutHyphenJoiners(std::move(text)) : text;
    };
    CopiedData* data = nullptr;
    if (!styled_->rendered) {
        data = new CopiedData([html = fragmentHtml(start, end), written] { return written(html); });
    } else if (end - start <= writtenWhenAsked) {
        data = new CopiedData([styled = styled_, font = font_, start, end, written] {
            return written(renderedHtml(*styled, font, start, end));
        });
    } else {
        auto made = std::make_shared<CopiedData::Made>();
        data = new CopiedData(made);
        textPool().start([made, styled = styled_, font = font_, start, end, written] {
            if (made->cancelled)
                return;
            std::optional<QString> html =
                copiedHtml(*styled, start, end, htmlFrame(font), &made->cancelled);
            if (!html && !made->cancelled)
                html = documentHtml(*styled, font, start, end);
            if (!html)
                return;
            made->html = written(std::move(*html));
            made->done = true;
        });
    }
    data->setText(plainOf(start, end, true));
    return data;
}

QTextDocument& SelectableText::document() const {
    if (document_)
        return *document_;
    document_ = std::make_unique<QTextDocument>();
    document_->setUndoRedoEnabled(false);
    document_->setDefaultFont(font_);
    // As a text view takes plain text: in the format its cursor had before.
    const QTextCharFormat format = QTextCursor(document_.get()).charFormat();
    document_->setPlainText(plain_);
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
