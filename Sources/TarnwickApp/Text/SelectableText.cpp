#include "TarnwickApp/Text/SelectableText.h"

#include "TarnwickApp/Text/CopiedText.h"
#include "TarnwickApp/Text/WordSeparators.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <algorithm>
#include <functional>

namespace tarnwick {
namespace {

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
    return selectedIn(document(), start, end);
}

QString SelectableText::plain(int start, int end) const {
    if (styled_->rendered)
        return plainCopy(QStringView(styled_->text).mid(start, end - start), false);
    return plainCopy(selected(start, end), false);
}

QString SelectableText::plainText() const {
    return styled_->rendered ? plain(0, size()) : document().toPlainText();
}

// A plain text's copy is read from its document, kept for as long as the copy is.
QMimeData* SelectableText::mimeData(int start, int end) const {
    if (!styled_->rendered) {
        document();
        return new CopiedText(
            [document = document_, start, end] {
                return plainCopy(selectedIn(*document, start, end), false);
            },
            [document = document_, start, end] { return fragmentHtml(*document, start, end); });
    }
    return copiedRendered(styled_, font_, start, end);
}

QTextDocument& SelectableText::document() const {
    if (document_)
        return *document_;
    document_ = std::make_shared<QTextDocument>();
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

QTextCursor SelectableText::cursorOver(QTextDocument& document, int start, int end) {
    QTextCursor cursor(&document);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

QString SelectableText::selectedIn(QTextDocument& document, int start, int end) {
    return cursorOver(document, start, end).selectedText();
}

QString SelectableText::fragmentHtml(QTextDocument& document, int start, int end) {
    return QTextDocumentFragment(cursorOver(document, start, end)).toHtml();
}

} // namespace tarnwick
