#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

#include <cstddef>

namespace tarnwick {

// A label's text as characters and the formats of their runs, ready to be laid out: its lines
// are separated by U+2028, and each line is a paragraph of its own, as a text view holding the
// same plain text reads it.
struct StyledText {
    QString text;
    // Sorted by start, not overlapping.
    QList<QTextLayout::FormatRange> formats;
    // Whether the text is rich text as `rendered` makes it: runs carry all of its styles, the
    // rest in the text's own format.
    bool rendered = false;
    // The direction each paragraph reads in, as stretches of paragraphs that read alike: the
    // position each stretch starts at, in order, the first at 0.
    struct Direction {
        int start;
        Qt::LayoutDirection direction;
    };
    QList<Direction> directions;

    // The direction of the paragraph that holds `position`.
    Qt::LayoutDirection directionAt(int position) const;
    // The paragraph that holds `position`: its first position and that of the line break that
    // ends it, or the text's size for the last.
    struct Paragraph {
        int start;
        int end;
    };
    Paragraph paragraphAround(int position) const;
};

// Fills `styled`'s directions from its paragraphs.
void readDirections(StyledText& styled);

// The styles of a run of the rendered text, as bits.
enum RunStyle { emphasis = 1, strong = 2, inlineCode = 4 };

// The format of a run of rendered text in `styles` (bits of `RunStyle`), as the toolkit's
// reader gives such a run, so that drawn text matches a text view's exactly.
const QTextCharFormat& renderedFormat(int styles);
// The styles of a run of rendered text in `format`; 0 for any other format.
int stylesOf(const QTextCharFormat& format);

// Plain text as styled text: each line a paragraph of its own, as a text view reads it.
StyledText plainStyledText(const QString& text);

} // namespace tarnwick
