#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <vector>

using Display = struct _XDisplay;

namespace tarnwick {

struct WindowFacts {
    std::int64_t windows = 0;
    bool active = false;
    bool hidden = false;

    bool operator==(const WindowFacts&) const = default;
};

// The X display of $DISPLAY, read through the window manager's EWMH hints. Without a
// display, or once its connection fails, every answer is empty: no windows, not active,
// not hidden, no idle time. Xlib errors never end the process.
class Desktop final {
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    WindowFacts windowFacts(pid_t pid);
    std::int64_t inputIdleSeconds();

    // The process that owns the active window.
    std::optional<pid_t> activePid();

    // Asks to hear of changes of the active window; the descriptor to wait on, or -1.
    void watchActiveWindow();
    int connectionFd() const;
    // Takes every pending event; whether the active window changed among them.
    bool takeActiveWindowChanges();

private:
    enum AtomIndex {
        clientList,
        wmPid,
        activeWindow,
        windowType,
        typeNormal,
        typeDialog,
        state,
        stateAbove,
        stateBelow,
        stateHidden,
        atomCount
    };

    bool usable() const;
    std::vector<unsigned long> property(unsigned long window, AtomIndex name, unsigned long type);
    std::optional<pid_t> windowPid(unsigned long window);
    bool onNormalLayer(unsigned long window);
    bool viewable(unsigned long window);

    Display* display_ = nullptr;
    bool failed_ = false;
    unsigned long atoms_[atomCount] = {};
};

} // namespace tarnwick
