#pragma once

#include "TarnwickApp/Text/LaidOutText.h"
#include "TarnwickApp/Text/SelectableText.h"

#include <QElapsedTimer>
#include <QPointF>

#include <optional>

namespace tarnwick {

// What a person selects with the mouse in a label that draws its own text, gesture for
// gesture as in a read-only text view: a press places the caret and a drag selects
// characters, shift and a press extend, a double click selects a word and a drag after it
// extends by words, a third click selects the paragraph and a drag after it extends by
// paragraphs. A press in the selection may start dragging it away.
//
// Points are relative to the text's top left corner; the text is read from `LaidOutText`
// where it is drawn and from `SelectableText` for its words and paragraphs.
class LabelSelection {
public:
    // What a gesture asks of the label besides drawing the selection again.
    enum Effect { none = 0, changed = 1, publish = 2, drag = 4 };

    struct Text {
        const LaidOutText& laidOut;
        const SelectableText& units;
    };

    int anchor() const { return anchor_; }
    int position() const { return position_; }
    int start() const { return std::min(anchor_, position_); }
    int end() const { return std::max(anchor_, position_); }
    bool hasSelection() const { return anchor_ != position_; }

    void set(int anchor, int position);
    void reset();

    int press(const Text& text, const QPointF& point, Qt::KeyboardModifiers modifiers);
    int move(const Text& text, const QPointF& point);
    int release(const Text& text, const QPointF& point);
    int doubleClick(const Text& text, const QPointF& point);

private:
    using Range = SelectableText::Range;

    void placeCaret(int position);
    void extendTo(int position);
    int extendByWords(const Text& text, int position, qreal x);
    int extendByParagraphs(const Text& text, int position);
    bool tripleClickDue(const QPointF& point) const;
    static int hitTest(const Text& text, const QPointF& point, bool* onText = nullptr);

    int anchor_ = 0;
    int position_ = 0;
    bool pressed_ = false;
    bool mightDrag_ = false;
    QPointF pressPoint_;
    // The word a double click selected and the paragraph a third click selected, while a
    // drag extends by them.
    std::optional<Range> word_;
    std::optional<Range> paragraph_;
    QPointF doubleClickPoint_;
    QElapsedTimer sinceDoubleClick_;
};

} // namespace tarnwick
