#include "VirtualDisplay.h"

#include "Support/Display/CloseButton.h"
#include "Support/Display/KeyPress.h"
#include "Support/VirtualServer.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace tarnwick {

VirtualDisplay::VirtualDisplay() {
    name_ = startVirtualServer(
        server_, {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24")});
    if (name_.isEmpty())
        return;
    display_ = XOpenDisplay(name_.toLatin1().constData());
    // A window can go between listing it and asking about it; the question then just fails.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // Top-level windows being mapped, and the startup messages sent to the root window.
    XSelectInput(display_, DefaultRootWindow(display_),
                 SubstructureNotifyMask | PropertyChangeMask);
    XFlush(display_);
}

VirtualDisplay::~VirtualDisplay() {
    if (manager_.state() != QProcess::NotRunning) {
        manager_.terminate();
        manager_.waitForFinished();
    }
    if (display_)
        XCloseDisplay(display_);
    server_.terminate();
    server_.waitForFinished();
}

QList<VirtualDisplay::Window> VirtualDisplay::viewable(qint64 pid) const {
    QList<Window> found;
    collect(DefaultRootWindow(display_), pid, 0, found);
    return found;
}

// A window manager puts each top-level window into a frame of its own, a level or two down.
void VirtualDisplay::collect(unsigned long parentWindow, qint64 pid, int depth,
                             QList<Window>& found) const {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, parentWindow, &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        const qint64 owner = processOf(children[i]);
        if (owner == pid)
            found.append({children[i], title(children[i])});
        else if (owner < 0 && depth < 2)
            collect(children[i], pid, depth + 1, found);
    }
    if (children)
        XFree(children);
}

bool VirtualDisplay::shows(qint64 pid, const QString& title) const {
    const QList<Window> windows = viewable(pid);
    return std::any_of(windows.begin(), windows.end(),
                       [&title](const Window& w) { return w.title == title; });
}

void VirtualDisplay::close(unsigned long window) const {
    pressCloseButton(display_, window);
}

void VirtualDisplay::press(unsigned long window, const char* key, bool control) const {
    pressKey(display_, window, key, control);
}

qint64 VirtualDisplay::processOf(unsigned long window) const {
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    qint64 pid = -1;
    if (XGetWindowProperty(display_, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data && items == 1)
        pid = static_cast<qint64>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

QString VirtualDisplay::title(unsigned long window) const {
    XTextProperty property;
    QString text;
    if (XGetWMName(display_, window, &property) && property.value) {
        text = QString::fromUtf8(reinterpret_cast<const char*>(property.value),
                                 static_cast<int>(property.nitems));
        XFree(property.value);
    }
    return text;
}

QString VirtualDisplay::windowClass(unsigned long window) const {
    XClassHint hint = {};
    QString found;
    if (XGetClassHint(display_, window, &hint)) {
        found = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return found;
}

bool VirtualDisplay::manageWindows() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (!display_ || program.isEmpty())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name_);
    manager_.setProcessEnvironment(env);
    manager_.setStandardOutputFile(QProcess::nullDevice());
    manager_.setStandardErrorFile(QProcess::nullDevice());
    manager_.start(program, {QStringLiteral("--sm-disable")});
    // A manager that has taken over names its check window on the root window.
    const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    QDeadlineTimer deadline(30'000);
    while (!deadline.hasExpired() && manager_.state() != QProcess::NotRunning) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found =
            XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &items, &after, &data) == Success &&
            items == 1;
        if (data)
            XFree(data);
        if (found)
            return true;
        QThread::msleep(50);
    }
    return false;
}

QRect VirtualDisplay::frame(unsigned long window) const {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ::Window outer = window;
    // The manager's frame is the window's ancestor just below the root.
    while (XQueryTree(display_, outer, &root, &parent, &children, &count) && parent != root) {
        if (children)
            XFree(children);
        children = nullptr;
        outer = parent;
    }
    if (children)
        XFree(children);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, outer, &attributes))
        return {};
    return {attributes.x, attributes.y, attributes.width, attributes.height};
}

bool VirtualDisplay::everMapped(qint64 pid) const {
    readEvents();
    return mappedBy_.contains(pid);
}

QStringList VirtualDisplay::startupMessages() const {
    readEvents();
    return startupMessages_;
}

// A startup message comes in pieces of 20 bytes from one window, the first of them marked, and
// ends at its first NUL byte.
void VirtualDisplay::readEvents() const {
    const Atom begin = XInternAtom(display_, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display_, "_NET_STARTUP_INFO", False);
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MapNotify) {
            mappedBy_.append(processOf(event.xmap.window));
            continue;
        }
        const Atom type = event.xclient.message_type;
        if (event.type != ClientMessage || (type != begin && type != more))
            continue;
        QByteArray& message = partialMessages_[event.xclient.window];
        if (type == begin)
            message.clear();
        const QByteArray piece(event.xclient.data.b, 20);
        const qsizetype end = piece.indexOf('\0');
        message += piece.left(end < 0 ? piece.size() : end);
        if (end >= 0)
            startupMessages_.append(QString::fromUtf8(partialMessages_.take(event.xclient.window)));
    }
}

} // namespace tarnwick
