#pragma once

#include "TarnwickApp/Text/StyledText.h"

#include <QFont>
#include <QList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace tarnwick {

// A text laid out in lines at one width, for a label that draws its own text.
//
// The text is laid out a window of characters at a time, each window ending its lines where
// the whole text would, so that no shape of text (one line without a space, a run of styles,
// many short lines) costs more than its length, and the work can be spread over several
// turns of the event loop. Only the extent of each window is kept; the few windows that are
// drawn are laid out again on demand.
//
// Each line of the text is a paragraph, laid out, aligned and read in its own direction, and a
// window holds a part of one paragraph at most, laid out without the line break that ends it,
// as a text document lays out a block. A window that begins inside a paragraph reads
// its characters in the direction of the paragraph's text before it, so that a cut changes
// the order of nothing.
class LaidOutText {
public:
    struct Line {
        int start;
        int length;
        qreal naturalWidth;
    };

    LaidOutText(std::shared_ptr<const StyledText> text, const QFont& font, int width,
                const QTextOption& option);

    int width() const { return width_; }
    bool finished() const { return done_; }
    // Lays out further windows until the text is done or `milliseconds` have passed, at least
    // one window if any is left.
    void layOut(int milliseconds);
    // The height of the whole text: measured where laid out, estimated for the rest.
    qreal height() const;
    // The widest line laid out so far.
    qreal usedWidth() const { return usedWidth_; }
    // Draws the laid-out lines that meet `clip`, the text's top left corner at `origin`; the
    // characters [selection.start, selection.start + selection.length) in its format.
    void draw(QPainter* painter, const QPointF& origin, const QRectF& clip,
              const QTextLayout::FormatRange& selection = {}) const;
    // The position between characters nearest to `point` (relative to the text's top left
    // corner), as far as the text is laid out: the start above the text, the end below it.
    // `onText`, if given, tells whether the point is on a line's text. A point on the edge
    // between two paragraphs is at the end of the upper one, as a text document places it;
    int hitTest(const QPointF& point, bool* onText = nullptr) const;
    // Where a caret at `position` stands: the start of its line and its x.
    struct Caret {
        int lineStart;
        qreal x;
    };
    Caret caretAt(int position) const;
    // Whether the line that holds `position` is laid out.
    bool holds(int position) const;
    // The line that holds `position`: its first position and the one after its last character.
    struct Span {
        int start;
        int end;
    };
    Span lineAround(int position) const;
    // The position nearest to `x` on the line below (`down`) or above the line of `position`;
    // nothing beyond the first or the last line laid out.
    std::optional<int> lineBeside(int position, bool down, qreal x) const;
    // The position nearest to `x` on the first or the last line laid out.
    int onFirstLine(qreal x) const;
    int onLastLine(qreal x) const;
    // The caret at `position`, `width` wide, as a text document draws it; the text's top left
    // corner at `origin`.
    QRectF caretRect(int position, int width) const;
    void drawCaret(QPainter* painter, const QPointF& origin, int position, int width) const;
    // Every line laid out so far.
    QList<Line> lines() const;

private:
    struct Window {
        int start;
        int length;
        qreal top;
        qreal height;
        // A mark of the direction that the paragraph's text before the window reads in, put
        // ahead of its characters in its layout; 0 for none.
        char16_t context;

        // Where the window's characters begin in its layout.
        int lead() const { return context ? 1 : 0; }
        // A position of the text in the window's layout, and back.
        int inLayout(int position) const { return position - start + lead(); }
        int inText(int at) const { return std::max(start, start + at - lead()); }
    };

    std::unique_ptr<QTextLayout> layoutOf(int start, int length, char16_t context, int lookahead,
                                          int* lines = nullptr) const;
    int windowEnd(int start, int size) const;
    int lineCount(std::size_t window) const;
    int lookahead(const Window& window) const;
    bool closesParagraph(const Window& window) const;
    int shownLength(const Window& window) const;
    int xToCursor(std::size_t window, int line, qreal x) const;
    qreal caretX(const Window& window, const QTextLine& line, int position, int width) const;
    void layOutWindow();
    const QTextLayout& drawn(std::size_t window) const;
    std::size_t windowAt(int position) const;
    std::pair<std::size_t, QTextLine> lineOf(int position) const;
    const QTextLayout& keepDrawn(std::size_t window, std::unique_ptr<QTextLayout> layout) const;

    std::shared_ptr<const StyledText> text_;
    QFont font_;
    int width_;
    QTextOption option_;
    std::vector<Window> windows_;
    int laidOut_ = 0;
    bool done_ = false;
    qreal bottom_ = 0;
    qreal usedWidth_ = 0;
    // The context of the next window to lay out.
    char16_t context_ = 0;
    // The windows drawn last, laid out again, newest last: the oldest leaves with nearly every
    // window laid out.
    mutable std::deque<std::pair<std::size_t, std::unique_ptr<QTextLayout>>> drawnCache_;
    // The characters of the windows kept drawn.
    mutable qsizetype drawnCharacters_ = 0;
};

} // namespace tarnwick
