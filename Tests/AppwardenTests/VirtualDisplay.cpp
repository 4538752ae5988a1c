#include "VirtualDisplay.h"

#include "Support/VirtualServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fstream>

namespace tarnwick::testing {
namespace {

constexpr char cookieName[] = "MIT-MAGIC-COOKIE-1";

// One entry of an authority file: family, address, display number, name and data, each
// field but the family preceded by its big-endian length. The server reads only name and data.
void writeCounted(std::ofstream& file, const QByteArray& field) {
    file.put(static_cast<char>(field.size() >> 8)).put(static_cast<char>(field.size() & 0xff));
    file.write(field.constData(), field.size());
}

} // namespace

QStringList VirtualDisplay::cookieArguments(const QByteArray& cookie) {
    const QString path = folder_.filePath(QStringLiteral("authority"));
    std::ofstream file(path.toStdString(), std::ios::binary);
    file.put('\xff').put('\xff');
    for (const QByteArray& field : {QByteArray(), QByteArray(), QByteArray(cookieName), cookie}) {
        writeCounted(file, field);
    }
    return {QStringLiteral("-auth"), path};
}

VirtualDisplay::VirtualDisplay(Access access) {
    const QByteArray cookie = QByteArray("0123456789abcdef");
    name_ = startVirtualServer(server_,
                               access == Access::guarded ? cookieArguments(cookie) : QStringList());
    if (name_.isEmpty()) {
        return;
    }
    XSetAuthorization(const_cast<char*>(cookieName), sizeof cookieName - 1,
                      const_cast<char*>(cookie.constData()), static_cast<int>(cookie.size()));
    display_ = XOpenDisplay(name_.toUtf8().constData());
    XSetAuthorization(nullptr, 0, nullptr, 0);
}

VirtualDisplay::~VirtualDisplay() {
    stop();
}

void VirtualDisplay::stop() {
    if (display_) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    server_.kill();
    server_.waitForFinished();
}

Window VirtualDisplay::makeWindow(pid_t pid, const char* type) {
    const Window window =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 100, 0, 0, 0);
    const unsigned long owner = static_cast<unsigned long>(pid);
    XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&owner), 1);
    if (type) {
        const Atom kind = XInternAtom(display_, type, False);
        XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False),
                        XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&kind),
                        1);
    }
    setMapped(window, true);
    return window;
}

void VirtualDisplay::setMapped(Window window, bool mapped) {
    if (mapped) {
        XMapWindow(display_, window);
    } else {
        XUnmapWindow(display_, window);
    }
    XSync(display_, False);
}

void VirtualDisplay::setClientList(const std::vector<Window>& windows) {
    XChangeProperty(display_, DefaultRootWindow(display_),
                    XInternAtom(display_, "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(windows.data()),
                    static_cast<int>(windows.size()));
    XSync(display_, False);
}

void VirtualDisplay::setActive(Window window) {
    XChangeProperty(display_, DefaultRootWindow(display_),
                    XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
    XSync(display_, False);
}

} // namespace tarnwick::testing
