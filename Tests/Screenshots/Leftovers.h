#pragma once

#include <QStringList>

namespace tarnwick::screenshots {

// Makes this process the one that inherits every orphan among its descendants, so that what
// a state detached (the double's dashboard server runs in a session of its own) stays within
// reach until the state's end.
void adoptOrphans();

// Ends every child process of this one, adopted orphans included, and waits for them: first
// politely, then by force. Gives the command lines of any that are still there.
QStringList endChildren();

} // namespace tarnwick::screenshots
