#pragma once

#include "TarnwickApp/Text/StyledText.h"

#include <QString>

#include <atomic>
#include <optional>

namespace tarnwick {

// A text from the engine or the message table as styled text: dash and star lines get a bullet,
// inline emphasis, strong emphasis and code are styled, every line break and space is kept, and
// no link stays clickable. Each line is a paragraph of its own, read in its own direction, as a
// text view holding the same plain text reads it; lines are separated by U+2028.
StyledText rendered(const QString& text);
// The same, for a worker: nothing when `cancelled` turned true before it was done.
std::optional<StyledText> renderedText(const QString& text,
                                       const std::atomic<bool>* cancelled = nullptr);

// Inline code (a command) never breaks at a hyphen: `rendered` puts a word joiner (U+2060)
// after each of its hyphens. The joiners only hold lines together; a copy of rendered text
// leaves them out, so that it gives the command as written.
inline constexpr char16_t hyphenJoiner = 0x2060;
QString withoutHyphenJoiners(QString text);

} // namespace tarnwick
