#pragma once

#include <QString>
#include <QWebEngineScript>

namespace tarnwick {

// What the gesture script writes to the console once the page has handled a person's click or
// key: the task that handled it is over, and whatever the page starts from here on it starts
// on its own.
extern const QString gestureHandled;

// A script in a world of the application's own, out of the pages' reach, in every frame: after
// each mouse button or key the person released, it writes `gestureHandled` in a task of its
// own, which runs after the page's handlers of that click or key.
QWebEngineScript gestureScript();

} // namespace tarnwick
