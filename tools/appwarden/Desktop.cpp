#include "Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {
namespace {

constexpr long maximumItems = 1 << 16;

const char* atomNames[] = {"_NET_CLIENT_LIST",
                           "_NET_WM_PID",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_BELOW",
                           "_NET_WM_STATE_HIDDEN"};

// A window that vanishes between two requests is an ordinary event, never a reason to end.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

// Xlib's default handlers write to standard error and exit; the tool must still answer.
int quietIOError(Display*) {
    return 0;
}

void markFailed(Display*, void* failed) {
    *static_cast<bool*>(failed) = true;
}

// The connection library writes a server's refusal reason straight to descriptor 2, and the
// tool never writes to standard error: it points at /dev/null while the connection opens.
Display* openDisplayQuietly() {
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
    Display* display = XOpenDisplay(nullptr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return display;
}

bool contains(const std::vector<unsigned long>& items, unsigned long item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

} // namespace

Desktop::Desktop() {
    XSetErrorHandler(ignoreError);
    XSetIOErrorHandler(quietIOError);
    display_ = openDisplayQuietly();
    if (!display_) {
        return;
    }
    XSetIOErrorExitHandler(display_, markFailed, &failed_);
    XInternAtoms(display_, const_cast<char**>(atomNames), atomCount, False, atoms_);
}

Desktop::~Desktop() {
    if (display_ && !failed_) {
        XCloseDisplay(display_);
    }
}

bool Desktop::usable() const {
    return display_ && !failed_;
}

std::vector<unsigned long> Desktop::property(unsigned long window, AtomIndex name,
                                             unsigned long type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, atoms_[name], 0, maximumItems, False,
                                          type, &actualType, &format, &count, &remaining, &data);
    std::vector<unsigned long> items;
    if (status == Success && !failed_ && data && actualType == type && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.assign(values, values + count);
    }
    if (data) {
        XFree(data);
    }
    return items;
}

std::optional<pid_t> Desktop::windowPid(unsigned long window) {
    const std::vector<unsigned long> pid = property(window, wmPid, XA_CARDINAL);
    if (pid.empty() || pid.front() == 0 || pid.front() > 0x7fffffffUL) {
        return std::nullopt;
    }
    return static_cast<pid_t>(pid.front());
}

// Normal and dialog windows without a keep-above or keep-below state share the ordinary
// stacking layer; docks, panels, menus and the desktop do not.
bool Desktop::onNormalLayer(unsigned long window) {
    const std::vector<unsigned long> types = property(window, windowType, XA_ATOM);
    if (!types.empty() && types.front() != atoms_[typeNormal] &&
        types.front() != atoms_[typeDialog]) {
        return false;
    }
    const std::vector<unsigned long> states = property(window, state, XA_ATOM);
    return !contains(states, atoms_[stateAbove]) && !contains(states, atoms_[stateBelow]) &&
           !contains(states, atoms_[stateHidden]);
}

bool Desktop::viewable(unsigned long window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) && !failed_ &&
           attributes.map_state == IsViewable;
}

WindowFacts Desktop::windowFacts(pid_t pid) {
    WindowFacts facts;
    if (!usable()) {
        return facts;
    }
    const Window root = DefaultRootWindow(display_);
    bool owned = false;
    bool anyMapped = false;
    for (const unsigned long window : property(root, clientList, XA_WINDOW)) {
        if (windowPid(window) != pid) {
            continue;
        }
        owned = true;
        const bool mapped = viewable(window);
        anyMapped = anyMapped || mapped;
        if (mapped && onNormalLayer(window)) {
            ++facts.windows;
        }
    }
    facts.hidden = owned && !anyMapped && !failed_;
    facts.active = activePid() == pid;
    if (failed_) {
        facts = {};
    }
    return facts;
}

std::int64_t Desktop::inputIdleSeconds() {
    int eventBase = 0;
    int errorBase = 0;
    if (!usable() || !XScreenSaverQueryExtension(display_, &eventBase, &errorBase)) {
        return 0;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) {
        return 0;
    }
    std::int64_t seconds = 0;
    if (XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), info) && !failed_) {
        seconds = static_cast<std::int64_t>(info->idle / 1000);
    }
    XFree(info);
    return seconds;
}

std::optional<pid_t> Desktop::activePid() {
    if (!usable()) {
        return std::nullopt;
    }
    const std::vector<unsigned long> active =
        property(DefaultRootWindow(display_), activeWindow, XA_WINDOW);
    if (active.empty() || active.front() == None) {
        return std::nullopt;
    }
    return windowPid(active.front());
}

void Desktop::watchActiveWindow() {
    if (usable()) {
        XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
        XFlush(display_);
    }
}

int Desktop::connectionFd() const {
    return usable() ? ConnectionNumber(display_) : -1;
}

bool Desktop::takeActiveWindowChanges() {
    bool changed = false;
    while (usable() && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        changed = changed ||
                  (event.type == PropertyNotify && event.xproperty.atom == atoms_[activeWindow]);
    }
    return changed;
}

} // namespace tarnwick
