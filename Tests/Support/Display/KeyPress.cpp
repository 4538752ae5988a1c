#include "Support/Display/KeyPress.h"

#include <X11/Xlib.h>

#include <initializer_list>

namespace tarnwick {

void pressKey(Display* display, unsigned long window, const char* key, bool control) {
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent event = {};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.state = control ? ControlMask : 0;
        event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(key));
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

} // namespace tarnwick
