#pragma once

#include <QString>

namespace tarnwick {

// Where characters (clusters of code points, as a person counts them) begin and end in a long
// text, found from a part of it around the position asked about, so that no answer costs more
// than the cluster there.

// Whether a character ends at `position`.
bool endsCharacter(const QString& text, int position);
// The last position after `start` and at most `end` where a character ends; `end` itself when
// the character there began too long before it to read back to.
int characterEndBefore(const QString& text, int start, int end);
// The end of the character that starts at `position`.
int nextCharacter(const QString& text, int position);
// The start of the character that ends at `position`.
int previousCharacter(const QString& text, int position);

} // namespace tarnwick
