// The dashboard window of the application itself, on a virtual X display, watched from outside
// as a person sees it: it appears once and stays, also when the web view goes in.
#include "ApplicationRun.h"
#include "Support/VirtualServer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <functional>

namespace tarnwick {
namespace {

// The window carries the page's title once the page has loaded.
const QString pageTitle = QStringLiteral("Tarnwick: Overview");

// What the X server tells about the top-level windows of one process: maps and unmaps.
class WindowWatch {
public:
    explicit WindowWatch(const QString& display) {
        display_ = XOpenDisplay(display.toLatin1().constData());
        if (!display_)
            return;
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~WindowWatch() {
        if (display_)
            XCloseDisplay(display_);
    }
    bool ready() const { return display_ != nullptr; }

    // Reads what happened until `done` holds or the time is up: the first start of the web
    // engine takes long on a busy machine.
    bool watch(qint64 pid, const std::function<bool()>& done, int milliseconds = 180'000) {
        const QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                note(pid, event);
            }
            if (done())
                return true;
            pollfd readable{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&readable, 1, 50);
        }
        return false;
    }

    QString title(unsigned long window) const {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        QString text;
        // The window's name in UTF-8: the older name property holds the dash of a title in
        // another encoding.
        if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0,
                               1024, False, XInternAtom(display_, "UTF8_STRING", False), &type,
                               &format, &items, &after, &data) == Success &&
            data)
            text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(items));
        if (data)
            XFree(data);
        return text;
    }

    QList<unsigned long> mapped;
    QList<unsigned long> unmapped;

private:
    void note(qint64 pid, const XEvent& event) {
        if (event.type == MapNotify && processOf(event.xmap.window) == pid)
            mapped.append(event.xmap.window);
        else if (event.type == UnmapNotify && mapped.contains(event.xunmap.window))
            unmapped.append(event.xunmap.window);
        else if (event.type == DestroyNotify && mapped.contains(event.xdestroywindow.window))
            unmapped.append(event.xdestroywindow.window);
    }

    qint64 processOf(unsigned long window) const {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        qint64 pid = -1;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1,
                               False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1)
            pid = static_cast<qint64>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return pid;
    }

    Display* display_ = nullptr;
};

class DashboardWindowTest : public testing::Test {
protected:
    void SetUp() override {
        name = startVirtualServer(server, {QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1600x1000x24")});
        if (name.isEmpty())
            GTEST_SKIP() << "no virtual X server (Xvfb)";
        ASSERT_TRUE(app.ready());
        ASSERT_TRUE(app.seedDemo());
    }

    void TearDown() override {
        app.end();
        server.terminate();
        server.waitForFinished();
    }

    void launch() {
        app.launch(name, {});
        ASSERT_TRUE(app.running.waitForStarted());
    }

    QProcess server;
    QString name;
    ApplicationRun app;
};

TEST_F(DashboardWindowTest, TheWindowAppearsOnceAndStaysWhenThePageGoesIn) {
    WindowWatch watch(name);
    ASSERT_TRUE(watch.ready());
    launch();
    const qint64 pid = app.running.processId();
    ASSERT_TRUE(watch.watch(pid,
                            [&watch] {
                                return !watch.mapped.isEmpty() &&
                                       watch.title(watch.mapped.back()).startsWith(pageTitle);
                            }))
        << "the page never showed: "
        << (watch.mapped.isEmpty() ? "no window" : watch.title(watch.mapped.back()).toStdString());
    EXPECT_EQ(watch.mapped.size(), 1);
    EXPECT_TRUE(watch.unmapped.isEmpty());
}

// The view's compiled shaders are left to the graphics library, which keeps them on disk
// itself: the profile holds the pages' storage and no store of shaders beside it.
TEST_F(DashboardWindowTest, TheProfileKeepsNoShaderStore) {
    WindowWatch watch(name);
    ASSERT_TRUE(watch.ready());
    launch();
    ASSERT_TRUE(watch.watch(app.running.processId(), [&watch] {
        return !watch.mapped.isEmpty() && watch.title(watch.mapped.back()).startsWith(pageTitle);
    }));
    app.end();
    const QDir profile(app.path("data") +
                       QStringLiteral("/Project Tarnwick/QtWebEngine/dashboard"));
    ASSERT_TRUE(profile.exists(QStringLiteral("Local Storage"))) << profile.path().toStdString();
    EXPECT_FALSE(profile.exists(QStringLiteral("GPUCache")));
}

} // namespace
} // namespace tarnwick
