#pragma once

#include <QChar>
#include <QStringView>

namespace tarnwick {

// Every scalar of these classes lies in the Basic Multilingual Plane, so one QChar is one
// scalar here.

// Spaces and tabs: U+0009 and every character of the general category Zs.
bool isSpaceOrTab(QChar c);
// Line breaks: U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isLineBreak(QChar c);

// The text without the characters of a class at either end. A view into `text`, so a trimmed
// secret leaves no copy of itself behind.
template <typename InClass> QStringView trimmed(QStringView text, InClass inClass) {
    while (!text.isEmpty() && inClass(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && inClass(text.back()))
        text.chop(1);
    return text;
}

} // namespace tarnwick
