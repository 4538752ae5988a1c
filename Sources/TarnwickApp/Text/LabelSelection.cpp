/*
 * Turns presses, moves, releases and double clicks into an anchor and a caret position, and
 * returns `Effect` bits that tell the caller what to do next. A press or a double click leaves
 * flags and ranges behind, and these decide whether later moves extend by characters, words or
 * paragraphs, or start a drag. Points become text positions through the laid-out text. The ranges
 * outlast a release, so a later press with shift still extends by them; `placeCaret` clears them.
 */
#include "TarnwickApp/Text/LabelSelection.h"

#include <QApplication>

namespace tarnwick {

void LabelSelection::set(int anchor, int position) {
    anchor_ = anchor;
    position_ = position;
}

void LabelSelection::reset() {
    *this = LabelSelection();
}

int LabelSelection::press(const Text& text, const QPointF& point, Qt::KeyboardModifiers modifiers) {
    pressPoint_ = point;
    mightDrag_ = false;
    pressed_ = true;
    // The paragraph is looked up from `position_`, where the double click left it, not from
    // `point`. Invalidating the timer keeps a fourth press from counting as another third click.
    if (tripleClickDue(point)) {
        paragraph_ = text.units.paragraphAt(position_);
        set(paragraph_->start, paragraph_->end);
        sinceDoubleClick_.invalidate();
        return changed;
    }
    bool onText = false;
    const int at = hitTest(text, point, &onText);
    if (modifiers == Qt::ShiftModifier) {
        // A third click leaves `word_` set, so the paragraph has to be tested first.
        if (paragraph_)
            return extendByParagraphs(text, at);
        if (word_)
            return extendByWords(text, at, point.x());
        extendTo(at);
        return changed;
    }
    // The selection stays as it is until `move` finds a drag or `release` puts the caret here.
    if (hasSelection() && at >= start() && at <= end() && onText) {
        mightDrag_ = true;
        return none;
    }
    placeCaret(at);
    return changed;
}

int LabelSelection::move(const Text& text, const QPointF& point) {
    if (!(pressed_ || mightDrag_ || word_ || paragraph_))
        return none;
    if (mightDrag_) {
        // With a start distance of 10, a move by (6, 4) is still a click and one by (6, 5) a drag.
        if ((point.toPoint() - pressPoint_.toPoint()).manhattanLength() <=
            QApplication::startDragDistance())
            return none;
        pressed_ = false;
        return drag;
    }
    const int at = hitTest(text, point);
    if (paragraph_)
        return extendByParagraphs(text, at) | changed;
    if (word_)
        return extendByWords(text, at, point.x()) | changed;
    if (pressed_)
        extendTo(at);
    return changed;
}

int LabelSelection::release(const Text& text, const QPointF& point) {
    int effect = none;
    // The press never became a selection gesture; clearing `pressed_` here keeps the block below
    // from publishing.
    if (mightDrag_) {
        pressed_ = false;
        mightDrag_ = false;
        placeCaret(hitTest(text, point));
        effect = changed;
    }
    if (pressed_) {
        pressed_ = false;
        effect |= publish;
    }
    return effect;
}

int LabelSelection::doubleClick(const Text& text, const QPointF& point) {
    mightDrag_ = false;
    placeCaret(hitTest(text, point));
    const Range word = text.units.wordAt(position_);
    const bool selected = word.start < word.end;
    if (selected)
        set(word.start, word.end);
    if (hasSelection())
        word_ = Range{anchor_, position_};
    doubleClickPoint_ = point;
    sinceDoubleClick_.start();
    return selected ? changed | publish : changed;
}

// A caret alone: the word and paragraph of a double or triple click no longer extend.
void LabelSelection::placeCaret(int position) {
    set(position, position);
    word_.reset();
    paragraph_.reset();
}

void LabelSelection::extendTo(int position) {
    position_ = position;
}

// Within the word first selected, that word; beyond it, to the start or end of the word at
// `position`, whichever is nearer to `x`, while `x` is over that word's line.
int LabelSelection::extendByWords(const Text& text, int position, qreal x) {
    if (position >= word_->start && position <= word_->end) {
        set(word_->start, word_->end);
        return changed;
    }
    const std::optional<Range> around = text.units.wordAround(position);
    if (!around)
        return none;
    const LaidOutText::Caret first = text.laidOut.caretAt(around->start);
    const LaidOutText::Caret last = text.laidOut.caretAt(around->end);
    // The x values compare only when both ends of the word are on one line.
    if (first.lineStart != last.lineStart || around->start == around->end)
        return none;
    if (x < first.x || x > last.x)
        return none;
    // The anchor goes to the far side so the first word stays selected: for a word at 10 to 15,
    // position 4 anchors at 15 and position 20 at 10.
    anchor_ = position < word_->end ? word_->end : word_->start;
    position_ = x - first.x < last.x - x ? around->start : around->end;
    return changed | publish;
}

// Within the paragraph first selected, that paragraph; beyond it, from that paragraph to the
// start or the end of the paragraph at `position`.
int LabelSelection::extendByParagraphs(const Text& text, int position) {
    if (position >= paragraph_->start && position <= paragraph_->end) {
        set(paragraph_->start, paragraph_->end);
        return changed;
    }
    const Range reached = text.units.paragraphAt(position);
    // Positions inside were handled above, so this one lies before the paragraph.
    if (position < paragraph_->end)
        set(paragraph_->end, reached.start);
    else
        set(paragraph_->start, reached.end);
    return changed | publish;
}

int LabelSelection::hitTest(const Text& text, const QPointF& point, bool* onText) {
    return text.laidOut.hitTest(point, onText);
}

bool LabelSelection::tripleClickDue(const QPointF& point) const {
    // The elapsed time means nothing unless the timer is running.
    return sinceDoubleClick_.isValid() &&
           sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
           (point - doubleClickPoint_).toPoint().manhattanLength() <
               QApplication::startDragDistance();
}

} // namespace tarnwick
