#include "TarnwickApp/Shell/SingleInstance.h"

#include "TarnwickApp/Shell/HandOverSocket.h"
#include "TarnwickApp/Shell/SocketListener.h"
#include "TarnwickCore/Bridge/UniqueFd.h"
#include "TarnwickPlatform/FileName.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace tarnwick {
namespace {

constexpr int lockMilliseconds = 5000;
// Far longer than any activation token; a longer line is dropped unread.
constexpr qsizetype longestToken = 512;
constexpr qint64 longestMessage = longestToken + 8;
const QByteArray reopenWord = QByteArrayLiteral("reopen");

// A folder of this user's that nobody else may enter; made when it is missing.
bool isPrivateFolder(const QString& path) {
    if (path.isEmpty() || !FileName::isExact(path))
        return false;
    const QByteArray name = QFile::encodeName(path);
    ::mkdir(name.constData(), 0700);
    struct stat info {};
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The lock at `path`, waiting for it while another holds it, for `milliseconds` at most.
// Nothing, with the error number in `error`, when it cannot be had.
std::optional<FileLock> lockWithin(const QString& path, int milliseconds, int& error) {
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        std::optional<FileLock> lock = FileLock::tryExclusive(path);
        error = lock ? 0 : errno;
        if (lock || error != EWOULDBLOCK || deadline.hasExpired())
            return lock;
        QThread::msleep(20);
    }
}

template <typename Connection> bool isClosed(const Connection& connection) {
    return connection.socket.isNull() || connection.socket->state() != QLocalSocket::ConnectedState;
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

QStringList SingleInstance::standardFolders() {
    QStringList folders = {qEnvironmentVariable("XDG_RUNTIME_DIR"),
                           QDir::tempPath() + QStringLiteral("/project-tarnwick-") +
                               QString::number(::getuid()),
                           QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                               QStringLiteral("/project-tarnwick-runtime")};
    // A name that is not the folder's own would lead every launch to a look-alike folder.
    folders.removeIf([](const QString& folder) {
        return !folder.startsWith(QLatin1Char('/')) || !FileName::isExact(folder);
    });
    folders.removeDuplicates();
    return folders;
}

QString SingleInstance::socketIn(const QString& folder) {
    return QDir(folder).filePath(QString::fromLatin1(HandOverSocket::name));
}

QByteArray SingleInstance::reopen(const QByteArray& token) {
    return isToken(token) ? reopenWord + ' ' + token + '\n' : reopenMessage;
}

SingleInstance::SingleInstance(QStringList folders, QObject* parent)
    : QObject(parent), folders_(std::move(folders)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::HandOver SingleInstance::handOver(const QByteArray& message) {
    for (const QString& folder : std::as_const(folders_)) {
        switch (tryFolder(folder, message)) {
        case InFolder::passedOver:
            continue;
        case InFolder::answered:
            return HandOver::answered;
        case InFolder::silent:
            return HandOver::silent;
        case InFolder::becameCopy:
            return HandOver::none;
        }
    }
    return HandOver::none;
}

void SingleInstance::passOver(const QString& path, int error) {
    obstacle_ = {path, error};
}

SingleInstance::InFolder SingleInstance::tryFolder(const QString& folder,
                                                   const QByteArray& message) {
    if (!isPrivateFolder(folder)) {
        passOver(folder, EACCES);
        return InFolder::passedOver;
    }
    const QString socket = socketIn(folder);
    // Held from the connection attempt until listening, so two launches at once never both
    // remove and create the socket.
    int error = 0;
    const std::optional<FileLock> launching =
        lockWithin(socket + QStringLiteral(".lock"), lockMilliseconds, error);
    if (!launching && error != EWOULDBLOCK) {
        passOver(socket + QStringLiteral(".lock"), error);
        return InFolder::passedOver;
    }
    const UniqueFd folderFd(
        ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::string address =
        HandOverSocket::address(QFile::encodeName(folder).toStdString(), folderFd.get());
    if (address.empty()) {
        passOver(socket, ENAMETOOLONG);
        return InFolder::passedOver;
    }
    const UniqueFd peer(HandOverSocket::connectTo(address));
    if (peer.get() >= 0) {
        path_ = socket;
        if (message.isEmpty())
            return InFolder::answered;
        return HandOverSocket::handOver(peer.get(), message.toStdString(), answer.toStdString()) ==
                       HandOverSocket::Outcome::answered
                   ? InFolder::answered
                   : InFolder::silent;
    }
    // A copy listens there whose queue stays full, or another launch holds the lock and is
    // still on its way to listening: either is the running copy.
    if (errno == ETIMEDOUT || !launching)
        return InFolder::silent;
    std::optional<FileLock> running = lockWithin(socket + QStringLiteral(".running"), 0, error);
    // A copy runs whose socket cannot be reached; a launch must not become a second one.
    if (!running && error == EWOULDBLOCK)
        return InFolder::silent;
    if (!running) {
        passOver(socket + QStringLiteral(".running"), error);
        return InFolder::passedOver;
    }
    // Nobody answered on this path, so whatever is left there is stale.
    auto listener = std::make_unique<SocketListener>(socket, [this] { return dropOldest(); });
    if (!listener->listen(address)) {
        passOver(socket, errno);
        return InFolder::passedOver;
    }
    running_.emplace(std::move(*running));
    listener_ = std::move(listener);
    path_ = socket;
    return InFolder::becameCopy;
}

bool SingleInstance::listen() {
    if (!listener_)
        return false;
    connect(listener_.get(), &SocketListener::accepted, this, &SingleInstance::serve);
    listener_->start();
    return true;
}

void SingleInstance::serve(int descriptor) {
    if (!HandOverSocket::peerIsThisUser(descriptor)) {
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
    connections_.removeIf(isClosed<Connection>);
    if (connections_.size() >= mostConnections)
        dropOldestOf(0);
    QElapsedTimer age;
    age.start();
    connections_.append({socket, age});
    QTimer::singleShot(idleMilliseconds, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
}

bool SingleInstance::dropOldest() {
    return dropOldestOf(speakMilliseconds);
}

bool SingleInstance::dropOldestOf(qint64 minimumAge) {
    connections_.removeIf(isClosed<Connection>);
    if (connections_.isEmpty() || connections_.first().age.elapsed() < minimumAge)
        return false;
    connections_.takeFirst().socket->abort();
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
