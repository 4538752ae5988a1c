#pragma once

#include "TarnwickApp/Text/StyledText.h"

#include <QFont>
#include <QString>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QTextCursor;

namespace tarnwick {

// The text of a label as a read-only text view holding it would see it: its words, its
// paragraphs and what a copy of a part of it gives, at the positions of its `StyledText`.
//
// A text that `rendered` made is answered from its characters and runs, a few words or the
// copied part at a time, so that no answer needs a document of its own. Plain text is read
// into a document, never laid out. Each line of either is a paragraph.
class SelectableText {
public:
    // `plain` is the plain text that `styled` shows, if it shows one.
    SelectableText(std::shared_ptr<const StyledText> styled, const QString& plain,
                   const QFont& font);
    ~SelectableText();

    struct Range {
        int start;
        int end;
    };

    int size() const { return int(styled_->text.size()); }
    const QString& text() const { return styled_->text; }
    // The direction of the paragraph at `position`, as it is laid out.
    Qt::LayoutDirection directionAt(int position) const { return styled_->directionAt(position); }
    // The word a double click at `position` selects; empty where it selects nothing.
    Range wordAt(int position) const;
    // The start and end of the word that a selection extended by words to `position` takes
    // in; nothing where a text view finds none.
    std::optional<Range> wordAround(int position) const;
    // The paragraph a triple click at `position` selects, with the break that ends it.
    Range paragraphAt(int position) const;
    // The paragraph that holds `position`, without the break that ends it.
    Range blockAt(int position) const;
    // The whole text as plain text, as a text document gives it.
    QString plainText() const;
    // The characters of [start, end), paragraphs separated by U+2029.
    QString selected(int start, int end) const;
    // The characters of [start, end) as plain text, lines and paragraphs ending in a line feed.
    QString plain(int start, int end) const;
    // What a copy of [start, end) puts on the clipboard: the text and its HTML, written when
    // a program asks for them.
    QMimeData* mimeData(int start, int end) const;

private:
    QTextDocument& document() const;
    // What `find` finds with a cursor at `position` in a document that reads the words around
    // it as the whole text does, in the text's positions.
    using WordFinder = std::function<std::optional<Range>(QTextCursor&)>;
    std::optional<Range> findWord(int position, const WordFinder& find) const;
    static QTextCursor cursorOver(QTextDocument& document, int start, int end);
    static QString selectedIn(QTextDocument& document, int start, int end);
    static QString fragmentHtml(QTextDocument& document, int start, int end);

    std::shared_ptr<const StyledText> styled_;
    QString plain_;
    QFont font_;
    // Shared with the copies made of a plain text, which read it when asked.
    mutable std::shared_ptr<QTextDocument> document_;
};

} // namespace tarnwick
