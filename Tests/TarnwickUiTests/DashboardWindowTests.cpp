// The dashboard window of the application itself, on a virtual X display, watched from outside
// as a person sees it: it appears once and stays, also when the web view goes in.
#include "Support/VirtualServer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace tarnwick {
namespace {

const QString application =
    QStringLiteral(TARNWICK_BINARY_DIR "/ProjectTarnwick.app/Contents/bin/ProjectTarnwick");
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
        for (const char* folder : {"home", "config/project-tarnwick", "runtime", "data"})
            QDir(scratch.path()).mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(path("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString seeder = QFileInfo(QStringLiteral(TARNWICK_TEST_ENGINE))
                                   .dir()
                                   .filePath(QStringLiteral("seed-demo"));
        ASSERT_EQ(QProcess::execute(seeder, {path("ws")}), 0);
        QFile defaults(path("config/project-tarnwick/defaults.json"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(
            QJsonDocument(QJsonObject{
                              {QStringLiteral("executable"), QStringLiteral(TARNWICK_TEST_ENGINE)},
                              {QStringLiteral("workspace"), path("ws")},
                          })
                .toJson());
    }

    void TearDown() override {
        const auto group = static_cast<pid_t>(running.processId());
        if (group > 0) {
            running.terminate();
            running.waitForFinished(10'000);
            // Whatever the application started goes with it.
            ::kill(-group, SIGKILL);
        }
        server.terminate();
        server.waitForFinished();
    }

    QString path(const char* name) const { return scratch.filePath(QString::fromLatin1(name)); }

    void launch() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("DISPLAY"), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        running.setProcessEnvironment(env);
        running.setStandardOutputFile(path("app.log"));
        running.setStandardErrorFile(path("app.log"), QIODevice::Append);
        running.setChildProcessModifier([] { ::setpgid(0, 0); });
        running.start(application, {});
        ASSERT_TRUE(running.waitForStarted());
    }

    QProcess server;
    QString name;
    QTemporaryDir scratch;
    QProcess running;
};

TEST_F(DashboardWindowTest, TheWindowAppearsOnceAndStaysWhenThePageGoesIn) {
    WindowWatch watch(name);
    ASSERT_TRUE(watch.ready());
    launch();
    const qint64 pid = running.processId();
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

} // namespace
} // namespace tarnwick
