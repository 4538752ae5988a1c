#include "TarnwickApp/Shell/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

namespace tarnwick {
namespace {

constexpr int connectMilliseconds = 1000;
constexpr int answerMilliseconds = 3000;
constexpr int lockMilliseconds = 5000;
// A hand-over is one short line; anything longer is dropped unread.
constexpr qint64 longestMessage = 64;

} // namespace

QString SingleInstance::standardPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral(TARNWICK_BUNDLE_ID ".socket"));
}

SingleInstance::SingleInstance(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), lock_(path_ + QStringLiteral(".lock")) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::HandOver SingleInstance::handOver(const QByteArray& message) {
    lock_.tryLock(lockMilliseconds);
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(connectMilliseconds))
        return HandOver::none;
    lock_.unlock();
    if (message.isEmpty())
        return HandOver::answered;
    socket.write(message);
    socket.flush();
    while (socket.bytesAvailable() < answer.size()) {
        if (!socket.waitForReadyRead(answerMilliseconds))
            return HandOver::silent;
    }
    return socket.read(answer.size()) == answer ? HandOver::answered : HandOver::silent;
}

bool SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on this path, so whatever is left there is stale.
    QLocalServer::removeServer(path_);
    const bool listening = server_->listen(path_);
    lock_.unlock();
    if (!listening) {
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::serve);
    return true;
}

void SingleInstance::serve() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestMessage)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(longestMessage + 1);
            if (line == reopenMessage) {
                emit reopenRequested();
                socket->write(answer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

} // namespace tarnwick
