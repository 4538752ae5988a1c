#pragma once

#include <QChar>

namespace tarnwick {

// Whether a text layout ends a word at `c` besides at spaces, as a text view moves by words
// and selects one. Asked of every character of a run that a word move passes over: a table,
// not a search.
bool separatesWords(QChar c);

} // namespace tarnwick
