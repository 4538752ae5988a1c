#pragma once

#include "TarnwickApp/Text/StyledText.h"

#include <QFont>
#include <QString>

#include <array>
#include <atomic>
#include <optional>
#include <utility>

namespace tarnwick {

// The HTML a text view's copy gives for a part of rendered text, which is one paragraph.
//
// The toolkit's writer gives such a copy in a fixed frame with a tag around each run of a
// style; the frame and the tags are taken from it once, from a character in each style, and
// the copied characters are written into them in one pass over the runs, with no document.
struct HtmlFrame {
    QString before;
    QString after;
    // The opening and closing tags around a run, by its styles.
    std::array<std::pair<QString, QString>, 8> runs;
};

// The frame of a copy of text in `font`, from the toolkit's writer. Written once per font and
// kept, so that a copy does not pay for it again; any thread may ask.
HtmlFrame htmlFrame(const QFont& font);

// The HTML of the characters [start, end) of rendered `text`. Nothing when the part holds a
// character that a text view reads as a paragraph's end, or when `cancelled` turns true.
std::optional<QString> copiedHtml(const StyledText& text, int start, int end,
                                  const HtmlFrame& frame,
                                  const std::atomic<bool>* cancelled = nullptr);

// The same HTML as the toolkit's writer gives it for [start, end), by way of a document.
QString documentHtml(const StyledText& text, const QFont& font, int start, int end);

} // namespace tarnwick
