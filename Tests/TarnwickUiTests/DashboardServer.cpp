#include "DashboardServer.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    default:
        return "Error";
    }
}

} // namespace

DashboardServer::DashboardServer() {
    if (!server_.listen(QHostAddress::LocalHost))
        ADD_FAILURE() << "the test's own server cannot listen";
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

DashboardServer::~DashboardServer() {
    for (const QPointer<QTcpSocket>& socket : stalled_) {
        if (socket)
            socket->abort();
    }
}

DashboardServer::Answer DashboardServer::page(const QByteArray& body, int status,
                                              const QByteArray& headers) {
    Answer answer;
    answer.status = status;
    answer.body = body;
    answer.headers = headers;
    return answer;
}

DashboardServer::Answer DashboardServer::stalling() {
    Answer answer;
    answer.stalls = true;
    return answer;
}

void DashboardServer::answer(const QString& name, Answer answer) {
    answers_.insert(QStringLiteral("/dashboard/") + name, std::move(answer));
}

DashboardOrigin DashboardServer::origin() const {
    return *DashboardOrigin::live(url(QStringLiteral("index.html")).toString());
}

QUrl DashboardServer::url(const QString& name) const {
    return QUrl(
        QStringLiteral("http://127.0.0.1:%1/dashboard/%2").arg(server_.serverPort()).arg(name));
}

// One request a connection: its first line names the path; the rest is not read.
void DashboardServer::serve(QTcpSocket* socket) {
    if (!socket->canReadLine() || socket->property("served").toBool())
        return;
    socket->setProperty("served", true);
    const QList<QByteArray> request = socket->readLine().split(' ');
    const QString path = QString::fromLatin1(request.value(1)).section(QLatin1Char('?'), 0, 0);
    const Answer found = answers_.value(path, page({}, 404));
    if (found.stalls) {
        stalled_.append(socket);
        return;
    }
    socket->write("HTTP/1.1 " + QByteArray::number(found.status) + ' ' + reason(found.status) +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n" +
                  "Connection: close\r\nContent-Length: " + QByteArray::number(found.body.size()) +
                  "\r\n" + found.headers + "\r\n" + found.body);
    socket->disconnectFromHost();
}

} // namespace tarnwick
