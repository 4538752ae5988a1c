#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <sys/types.h>
#include <vector>

using Display = struct _XDisplay;

namespace tarnwick::testing {

// An X window identifier; Xlib's own header stays out of the tests, whose names it clashes with.
using Window = unsigned long;

// A private X server with no window manager: the test plays the window manager's part by
// setting the EWMH properties on the root window itself.
class VirtualDisplay {
public:
    // A guarded server admits only clients that present its cookie; the test's own
    // connection does.
    enum class Access { anyone, guarded };

    explicit VirtualDisplay(Access access = Access::anyone);
    ~VirtualDisplay();

    bool running() const { return display_ != nullptr; }
    QString name() const { return name_; }

    Window makeWindow(pid_t pid, const char* type = nullptr);
    void setMapped(Window window, bool mapped);
    void setClientList(const std::vector<Window>& windows);
    void setActive(Window window);
    void stop();

private:
    QStringList cookieArguments(const QByteArray& cookie);

    QTemporaryDir folder_;
    QProcess server_;
    QString name_;
    Display* display_ = nullptr;
};

} // namespace tarnwick::testing
