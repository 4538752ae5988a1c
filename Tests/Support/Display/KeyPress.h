#pragma once

struct _XDisplay;

namespace tarnwick {

// Sends `window` a press and release of the key named `key` ("q", "Return"), with Ctrl held
// when `control`, as the keyboard does while the window has the focus.
void pressKey(_XDisplay* display, unsigned long window, const char* key, bool control);

} // namespace tarnwick
