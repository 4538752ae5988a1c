#pragma once

#include "TarnwickApp/Assistant/Labels.h"

#include <QString>

namespace tarnwick {

struct LabelText {
    const char* name;
    QString text;
    Format format;
};

// Short and long texts of the shapes an answer takes, a long one laid out in several parts
// that a selection or a caret crosses, and one rendered on a worker thread.
inline const LabelText labelTexts[] = {
    {"short", QStringLiteral("Disk space is *low* on alpha: run `df -h` and check."),
     Format::rendered},
    {"words", QStringLiteral("An answer line with *emphasis*, `code-x` and words. ").repeated(400),
     Format::rendered},
    {"no space", QStringLiteral("abcdefghij").repeated(500) + QStringLiteral(" end"),
     Format::rendered},
    {"no space with separators", QStringLiteral("path/to-file.name:42,").repeated(250),
     Format::rendered},
    {"runs of separators", QStringLiteral("Wait... what?! path//to--x,, ok ").repeated(200),
     Format::rendered},
    {"lines", QStringLiteral("- first item\n- second **item** here\n\n").repeated(150),
     Format::rendered},
    {"emphasis", QStringLiteral("*a*b").repeated(1500), Format::rendered},
    {"plain paragraphs",
     QStringLiteral("How much disk\nspace is left on\r\nalpha and beta?\n\nNow"), Format::plain},
};

} // namespace tarnwick
