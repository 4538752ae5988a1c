#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QTextLayout>

#include <cstddef>

namespace tarnwick {

// A label's text as characters and the formats of their runs, ready to be laid out: lines are
// separated by U+2028, as rich text separates the lines of a paragraph.
struct StyledText {
    QString text;
    // Sorted by start, not overlapping.
    QList<QTextLayout::FormatRange> formats;
    // Whether the text is rich text as `rendered` makes it: one paragraph whose runs carry all
    // of its styles, the rest in the text's own format.
    bool rendered = false;
    // Whether every line break ends a paragraph, as in plain text.
    bool linesAreParagraphs = false;
    // The direction each paragraph reads in, as stretches of paragraphs that read alike: the
    // position each stretch starts at, in order, the first at 0.
    struct Direction {
        int start;
        Qt::LayoutDirection direction;
    };
    QList<Direction> directions;

    // The direction of the paragraphs that hold `position`.
    Qt::LayoutDirection directionAt(int position) const;
    // Where the next stretch of another direction after `position` starts; the text's size
    // when none does.
    int directionEnd(int position) const;
};

// The styles of a run of the rendered text, as bits.
enum RunStyle { emphasis = 1, strong = 2, inlineCode = 4 };

// The format of a run of rendered text in `styles` (bits of `RunStyle`), as the toolkit's
// reader gives such a run, so that drawn text matches a text view's exactly.
const QTextCharFormat& renderedFormat(int styles);
// The styles of a run of rendered text in `format`; 0 for any other format.
int stylesOf(const QTextCharFormat& format);

// The direction a paragraph reads in, as a text document decides it: that of its first
// character of a strong direction, left to right when it has none.
Qt::LayoutDirection directionOf(QStringView paragraph);

// Plain text as styled text: each line a paragraph of its own, as a text view reads it.
StyledText plainStyledText(const QString& text);

} // namespace tarnwick
