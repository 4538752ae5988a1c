#include "TarnwickApp/Text/LabelCaret.h"

#include "TarnwickApp/Text/CharacterBounds.h"
#include "TarnwickApp/Text/WordSeparators.h"

#include <QKeyEvent>

#include <algorithm>
#include <iterator>

namespace tarnwick {
namespace {

using Step = LabelCaret::Step;

struct Binding {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    Step step;
};

const Binding bindings[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Step::nextCharacter},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Step::previousCharacter},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Step::nextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Step::previousWord},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Step::lineDown},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Step::lineUp},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Step::pageDown},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Step::pageUp},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Step::lineStart},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Step::lineEnd},
    {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Step::blockStart},
    {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Step::blockEnd},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Step::start},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Step::end},
};

// How long one key may lay out lines the caret moves to, all its steps together; the rest
// follows a slice at a time.
constexpr int layoutMilliseconds = 20;
// Where a text layout's next word starts within [position, end): past the run of separators
// or of word characters at `position`, then past the spaces after it.
int nextWord(const QString& text, int position, int end) {
    if (position < end && separatesWords(text[position])) {
        while (position < end && separatesWords(text[position]))
            ++position;
    } else {
        while (position < end && !text[position].isSpace() && !separatesWords(text[position]))
            ++position;
    }
    while (position < end && text[position].isSpace())
        ++position;
    return position;
}

// Where a text layout's previous word starts within [start, position): before the spaces
// ahead of `position`, then before the run of separators or of word characters ahead of them.
int previousWord(const QString& text, int position, int start) {
    while (position > start && text[position - 1].isSpace())
        --position;
    if (position > start && separatesWords(text[position - 1])) {
        while (position > start && separatesWords(text[position - 1]))
            --position;
    } else {
        while (position > start && !text[position - 1].isSpace() &&
               !separatesWords(text[position - 1]))
            --position;
    }
    return position;
}

// The next and previous word as a text document finds them: within the paragraph, and from
// its end or start over the break into the next or previous one.
int nextWordFrom(const SelectableText& units, int position) {
    const SelectableText::Range block = units.blockAt(position);
    if (position == block.end)
        return std::min(units.size(), position + 1);
    return nextWord(units.text(), position, block.end);
}

int previousWordFrom(const SelectableText& units, int position) {
    const SelectableText::Range block = units.blockAt(position);
    if (position == block.start)
        return std::max(0, position - 1);
    return previousWord(units.text(), position, block.start);
}

// The left and right arrows move back and forth in a paragraph that reads from right to left.
Step mirrored(Step step) {
    switch (step) {
    case Step::nextCharacter:
        return Step::previousCharacter;
    case Step::previousCharacter:
        return Step::nextCharacter;
    case Step::nextWord:
        return Step::previousWord;
    case Step::previousWord:
        return Step::nextWord;
    default:
        return step;
    }
}

bool isVertical(Step step) {
    return step == Step::lineDown || step == Step::lineUp || step == Step::pageDown ||
           step == Step::pageUp;
}

} // namespace

std::optional<LabelCaret::Key> LabelCaret::keyOf(const QKeyEvent* event) {
    for (const Binding& binding : bindings) {
        if (event->matches(binding.move))
            return Key{binding.step, false};
        if (event->matches(binding.select))
            return Key{binding.step, true};
    }
    return std::nullopt;
}

bool LabelCaret::move(LaidOutText& laidOut, const SelectableText& units, LabelSelection& selection,
                      Key key) {
    deadline_ = QDeadlineTimer(layoutMilliseconds);
    key = atTheEdge(laidOut, selection.position(), key);
    if (units.directionAt(selection.position()) == Qt::RightToLeft)
        key.step = mirrored(key.step);
    const std::optional<int> to = target(laidOut, units, selection, key);
    if (!to)
        return false;
    if (!isVertical(key.step))
        x_.reset();
    const int anchor = key.select ? selection.anchor() : *to;
    if (anchor == selection.anchor() && *to == selection.position())
        return false;
    selection.set(anchor, *to);
    return true;
}

// Where the caret goes; nothing where it cannot go, which leaves the selection as it is.
std::optional<int> LabelCaret::target(LaidOutText& laidOut, const SelectableText& units,
                                      const LabelSelection& selection, Key key) {
    const int position = selection.position();
    const QString& text = units.text();
    switch (key.step) {
    case Step::nextCharacter:
        // A selection left by a move gives way to the caret at its far end.
        return !key.select && selection.hasSelection() ? selection.end()
                                                       : nextCharacter(text, position);
    case Step::previousCharacter:
        return !key.select && selection.hasSelection() ? selection.start()
                                                       : previousCharacter(text, position);
    case Step::nextWord:
        return nextWordFrom(units, position);
    case Step::previousWord:
        return previousWordFrom(units, position);
    case Step::lineDown:
    case Step::lineUp:
    case Step::pageDown:
    case Step::pageUp:
        return vertical(laidOut, position, key.step);
    case Step::lineStart:
        if (!reach(laidOut, position))
            return std::nullopt;
        return laidOut.lineAround(position).start;
    case Step::lineEnd:
        if (!reach(laidOut, position))
            return std::nullopt;
        return lineEnd(laidOut, units, position);
    case Step::blockStart:
        return units.blockAt(position).start;
    case Step::blockEnd:
        return units.blockAt(position).end;
    case Step::start:
        return 0;
    case Step::end:
        return units.size();
    }
    return std::nullopt;
}

// A line up or down at the x the caret had before it moved up or down; nothing beyond the first
// or the last line. A page is as far as a text view as tall as its text goes a line at a
// time: to the first or the last line.
std::optional<int> LabelCaret::vertical(LaidOutText& laidOut, int position, Step step) {
    if (!reach(laidOut, position))
        return std::nullopt;
    if (!x_)
        x_ = laidOut.caretAt(position).x;
    const bool down = step == Step::lineDown || step == Step::pageDown;
    if (step == Step::pageDown || step == Step::pageUp) {
        if (down)
            reach(laidOut);
        const int to = down ? laidOut.onLastLine(*x_) : laidOut.onFirstLine(*x_);
        if (laidOut.lineAround(to).start == laidOut.lineAround(position).start)
            return std::nullopt;
        return to;
    }
    return lineBeside(laidOut, position, down, *x_);
}

// The line beside, laying out the next part of the text where it is not laid out yet.
std::optional<int> LabelCaret::lineBeside(LaidOutText& laidOut, int position, bool down, qreal x) {
    std::optional<int> beside = laidOut.lineBeside(position, down, x);
    if (!beside && down && !laidOut.finished()) {
        laidOut.layOut(0);
        beside = laidOut.lineBeside(position, down, x);
    }
    return beside;
}

// Selecting a line down from the last line selects to the end of the text, and up from the
// first line to its start, as a text view does.
// Lays out `laidOut` until it holds `position` (to its end when there is none), as long as the
// key's time lasts; whether it holds it.
bool LabelCaret::reach(LaidOutText& laidOut, std::optional<int> position) const {
    while (!(position && laidOut.holds(*position)) && !laidOut.finished() &&
           !deadline_.hasExpired())
        laidOut.layOut(0);
    return !position || laidOut.holds(*position);
}

LabelCaret::Key LabelCaret::atTheEdge(LaidOutText& laidOut, int position, Key key) const {
    const bool up = key.step == Step::lineUp;
    if (!key.select || !(up || key.step == Step::lineDown) || !reach(laidOut, position) ||
        lineBeside(laidOut, position, !up, 0) || (!up && !laidOut.finished()))
        return key;
    return {up ? Step::start : Step::end, true};
}

// The end of the line as a text cursor finds it: before the space that a line break follows,
// unless the line is the last of its paragraph.
int LabelCaret::lineEnd(const LaidOutText& laidOut, const SelectableText& units, int position) {
    const LaidOutText::Span line = laidOut.lineAround(position);
    if (line.start == line.end)
        return units.blockAt(position).end;
    const int end = std::min(line.end, units.size());
    const QString& text = units.text();
    if (end < units.size() && text[end] != QChar::LineSeparator && text[end - 1].isSpace())
        return end - 1;
    return end;
}

} // namespace tarnwick
