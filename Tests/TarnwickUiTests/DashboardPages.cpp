#include "DashboardPages.h"

#include "EngineDouble.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>

namespace tarnwick {
namespace {

// A loopback port bound for the rest of the test program and never listened on: a connection
// to it is refused, and no server of a test running at the same time can take it meanwhile.
quint16 heldPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        ADD_FAILURE() << "cannot hold a loopback port";
    return ntohs(address.sin_port);
}

} // namespace

DashboardPages::DashboardPages() : workspace_(home_.path()) {
    const QJsonObject reply = runDouble(workspace_, QStringLiteral("serve"), "{}").reply;
    live_ = DashboardOrigin::live(reply.value(QStringLiteral("url")).toString());
    saved_ = DashboardOrigin::files(reply.value(QStringLiteral("files")).toString(), workspace_);
    QFile state(workspace_ + QStringLiteral("/double/dashboard.json"));
    if (state.open(QIODevice::ReadOnly))
        serverPid_ = QJsonDocument::fromJson(state.readAll())[QStringLiteral("pid")].toInteger();
    if (!live_ || !saved_)
        ADD_FAILURE() << "the engine test double served no dashboard";
}

// The live server the double started outlives it: it belongs to the tests.
DashboardPages::~DashboardPages() {
    if (serverPid_ > 0)
        ::kill(static_cast<pid_t>(serverPid_), SIGTERM);
}

QUrl DashboardPages::liveUrl(const QString& name) const {
    return live_->base().resolved(QUrl(name));
}

QUrl DashboardPages::savedUrl(const QString& name) const {
    return saved_->base().resolved(QUrl(name));
}

DashboardOrigin DashboardPages::deadLive() {
    static const quint16 port = heldPort();
    return *DashboardOrigin::live(
        QStringLiteral("http://127.0.0.1:%1/dashboard/index.html").arg(port));
}

void DashboardPages::write(const QString& name, const QString& html) const {
    QFile page(savedUrl(name).toLocalFile());
    if (!page.open(QIODevice::WriteOnly) || page.write(html.toUtf8()) < 0)
        ADD_FAILURE() << "cannot write " << name.toStdString();
}

} // namespace tarnwick
