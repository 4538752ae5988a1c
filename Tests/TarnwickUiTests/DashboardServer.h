#pragma once

#include "TarnwickCore/Dashboard/Navigation.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace tarnwick {

// A small web server of a test's own on 127.0.0.1, for answers the engine's server never gives:
// error statuses, and documents or parts of them that never arrive.
class DashboardServer final : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        // Extra header lines, each ending in CR LF.
        QByteArray headers;
        // Never answers, and keeps the connection open.
        bool stalls = false;
    };
    static Answer page(const QByteArray& body, int status = 200, const QByteArray& headers = {});
    static Answer stalling();

    DashboardServer();
    ~DashboardServer() override;

    // What a path under /dashboard/ answers; a path not given answers 404 without a body.
    void answer(const QString& name, Answer answer);
    // The served dashboard whose index page is /dashboard/index.html.
    DashboardOrigin origin() const;
    QUrl url(const QString& name) const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer server_;
    QHash<QString, Answer> answers_;
    QList<QPointer<QTcpSocket>> stalled_;
};

} // namespace tarnwick
