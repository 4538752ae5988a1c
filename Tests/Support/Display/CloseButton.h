#pragma once

struct _XDisplay;

namespace tarnwick {

// Sends `window` what its close button sends: the window manager's request to delete it.
void pressCloseButton(_XDisplay* display, unsigned long window);

} // namespace tarnwick
