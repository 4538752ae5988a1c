#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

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
};

// The text of a label in its format. The rich text that `rendered` makes is read in one
// pass; any other rich text goes through the toolkit's own reader.
StyledText styledText(const QString& text, Qt::TextFormat format);

} // namespace tarnwick
