// tarnwick-a11y-relay DESKTOP-SESSION-BUS-ADDRESS
//
// Stands in for the accessibility bus service (org.a11y.Bus at /org/a11y/bus) on the session
// bus of its environment, a private one, handing each call on to the service on the desktop's
// session bus and its answer back: the address of the desktop's accessibility bus, and whether
// accessibility is switched on there. A program on the private bus then joins the accessibility
// bus that the desktop's screen readers read, and is listed in its registry. Runs until its
// session ends: its parent ends, or either bus goes away.

#include "AccessibilityService.h"
#include "Forwarder.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// Quits when `bus` goes away.
void quitWithout(QDBusConnection bus) {
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
                QCoreApplication::instance(), SLOT(quit()));
}

} // namespace

int main(int argc, char** argv) {
    // The session's shell started it: it ends when that shell does, even one killed outright.
    const pid_t parent = ::getppid();
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
        return 1;
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tarnwick-a11y-relay DESKTOP-SESSION-BUS-ADDRESS\n", stderr);
        return 2;
    }
    const QDBusConnection desktop =
        QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("desktop"));
    QDBusConnection own = QDBusConnection::sessionBus();
    if (!desktop.isConnected() || !own.isConnected()) {
        std::fputs("tarnwick-a11y-relay: a session bus cannot be reached\n", stderr);
        return 1;
    }
    quitWithout(desktop);
    quitWithout(own);
    tarnwick::relay::Forwarder forwarder(desktop, nullptr);
    if (!own.registerVirtualObject(tarnwick::relay::objectPath, &forwarder) ||
        !own.registerService(tarnwick::relay::serviceName)) {
        std::fputs("tarnwick-a11y-relay: org.a11y.Bus is taken on this bus\n", stderr);
        return 1;
    }
    return QCoreApplication::exec();
}
