#include "TarnwickApp/Shell/SingleInstance.h"

#include "TarnwickApp/Shell/SocketListener.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace tarnwick {
namespace {

constexpr int connectMilliseconds = 1000;
// The running copy may be busy for a few seconds, starting the web view say.
constexpr int answerMilliseconds = 10000;
constexpr int lockMilliseconds = 5000;
// Far longer than any activation token; a longer line is dropped unread.
constexpr qsizetype longestToken = 512;
constexpr qint64 longestMessage = longestToken + 8;
const QByteArray reopenWord = QByteArrayLiteral("reopen");

// A folder of this user's that nobody else may enter.
bool isPrivateFolder(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString ownRuntimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                           QStringLiteral("/project-tarnwick-runtime");
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

// The other end of a connected socket runs as this user.
bool peerIsThisUser(qintptr descriptor) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
           peer.uid == ::getuid();
}

bool isClosed(const QPointer<QLocalSocket>& connection) {
    return connection.isNull() || connection->state() != QLocalSocket::ConnectedState;
}

// Printable ASCII without spaces, as the desktops' tokens are.
bool isToken(const QByteArray& token) {
    return !token.isEmpty() && token.size() <= longestToken &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// The token of a reopen line, empty for a plain reopen; nothing for any other line.
std::optional<QByteArray> reopenToken(const QByteArray& line) {
    if (line == SingleInstance::reopenMessage)
        return QByteArray();
    const QByteArray prefix = reopenWord + ' ';
    if (!line.startsWith(prefix) || !line.endsWith('\n'))
        return std::nullopt;
    const QByteArray token = line.mid(prefix.size(), line.size() - prefix.size() - 1);
    return isToken(token) ? std::optional(token) : std::nullopt;
}

} // namespace

QString SingleInstance::standardPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!isPrivateFolder(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!isPrivateFolder(folder))
        folder = ownRuntimeFolder();
    if (!isPrivateFolder(folder))
        return {};
    return QDir(folder).filePath(QStringLiteral(TARNWICK_BUNDLE_ID ".socket"));
}

QByteArray SingleInstance::reopen(const QByteArray& token) {
    return isToken(token) ? reopenWord + ' ' + token + '\n' : reopenMessage;
}

SingleInstance::SingleInstance(QString path, QObject* parent)
    : QObject(parent), path_(std::move(path)), lock_(path_ + QStringLiteral(".lock")) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::HandOver SingleInstance::handOver(const QByteArray& message) {
    if (path_.isEmpty())
        return HandOver::none;
    const bool locked = lock_.tryLock(lockMilliseconds);
    QLocalSocket socket;
    socket.connectToServer(path_);
    const bool connected =
        socket.waitForConnected(connectMilliseconds) && peerIsThisUser(socket.socketDescriptor());
    if (!connected) {
        // Another launch holds the lock and is still on its way to listening: it is the copy.
        if (!locked)
            return HandOver::silent;
        if (auto running = FileLock::tryExclusive(path_ + QStringLiteral(".running"))) {
            running_.emplace(std::move(*running));
        } else if (errno != EWOULDBLOCK) {
            // No lock file to be had (a folder in its place, a full disk): nobody holds it, so
            // this copy runs, without the hand-over, as when it cannot listen.
            lock_.unlock();
            return HandOver::none;
        }
        if (running_)
            return HandOver::none;
        // A copy runs whose socket cannot be reached; a launch must not become a second one.
        lock_.unlock();
        return HandOver::silent;
    }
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
    if (!lock_.isLocked() || !running_)
        return false;
    // Nobody answered on this path, so whatever is left there is stale.
    listener_ = std::make_unique<SocketListener>(path_, [this] { return dropOldest(); });
    const bool listening = listener_->listen();
    lock_.unlock();
    if (!listening) {
        listener_.reset();
        return false;
    }
    connect(listener_.get(), &SocketListener::accepted, this, &SingleInstance::serve);
    return true;
}

void SingleInstance::serve(int descriptor) {
    if (!peerIsThisUser(descriptor)) {
        ::close(descriptor);
        return;
    }
    auto* socket = new QLocalSocket(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    admit(socket);
}

// Connections that never speak must neither pile up nor outlive a short wait: each holds a
// descriptor that the running copy needs for its own work.
void SingleInstance::admit(QLocalSocket* socket) {
    connections_.removeIf(isClosed);
    if (connections_.size() >= mostConnections)
        dropOldest();
    connections_.append(socket);
    QTimer::singleShot(idleMilliseconds, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
}

bool SingleInstance::dropOldest() {
    connections_.removeIf(isClosed);
    if (connections_.isEmpty())
        return false;
    connections_.takeFirst()->abort();
    return true;
}

void SingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > longestMessage)
            socket->abort();
        return;
    }
    const std::optional<QByteArray> token = reopenToken(socket->readLine(longestMessage + 1));
    if (token) {
        emit reopenRequested(*token);
        socket->write(answer);
        socket->flush();
    }
    socket->disconnectFromServer();
}

} // namespace tarnwick
