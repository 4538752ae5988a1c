#pragma once

#include <QString>
#include <QStringView>

namespace tarnwick {

// What a text view's plain copy gives for `characters`: lines and paragraphs end in a line
// feed and a no-break space is a space. A copy of rich text also leaves out the word joiners
// that hold a command's hyphens to their lines (see `withoutHyphenJoiners`). One pass, so that a
// copy of megabytes costs the window a few milliseconds.
QString plainCopy(QStringView characters, bool rich);

} // namespace tarnwick
