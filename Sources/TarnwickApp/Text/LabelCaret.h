#pragma once

#include "TarnwickApp/Text/LabelSelection.h"
#include "TarnwickApp/Text/LaidOutText.h"
#include "TarnwickApp/Text/SelectableText.h"

#include <QDeadlineTimer>

#include <optional>

class QKeyEvent;

namespace tarnwick {

// The keyboard caret of a label that draws its own text: each key with which a read-only text
// view moves its cursor moves the position of the label's selection where that view would
// move it, and with shift extends the selection from its anchor.
//
// Characters and words are read from the text around the caret, lines from the windows of
// `LaidOutText` beside it, so that no key costs more than the text it passes over.
class LabelCaret {
public:
    enum class Step {
        nextCharacter,
        previousCharacter,
        nextWord,
        previousWord,
        lineDown,
        lineUp,
        pageDown,
        pageUp,
        lineStart,
        lineEnd,
        blockStart,
        blockEnd,
        start,
        end,
    };
    struct Key {
        Step step;
        bool select;
    };
    // The move a key asks for; nothing for any other key.
    static std::optional<Key> keyOf(const QKeyEvent* event);

    // Moves the caret as `key` asks; whether it moved. `laidOut` is laid out further, a
    // bounded slice, where a line below the laid-out part is asked for.
    bool move(LaidOutText& laidOut, const SelectableText& units, LabelSelection& selection,
              Key key);
    // The caret was placed by other means: the next line up or down starts from its x there.
    void forgetX() { x_.reset(); }

private:
    std::optional<int> target(LaidOutText& laidOut, const SelectableText& units,
                              const LabelSelection& selection, Key key);
    std::optional<int> vertical(LaidOutText& laidOut, int position, Step step);
    static std::optional<int> lineBeside(LaidOutText& laidOut, int position, bool down, qreal x);
    Key atTheEdge(LaidOutText& laidOut, int position, Key key) const;
    bool reach(LaidOutText& laidOut, std::optional<int> position = std::nullopt) const;
    static int lineEnd(const LaidOutText& laidOut, const SelectableText& units, int position);

    // Where up and down aim, kept across vertical moves as a text cursor keeps it.
    std::optional<qreal> x_;
    // Until when the key being handled may lay out text.
    QDeadlineTimer deadline_;
};

} // namespace tarnwick
