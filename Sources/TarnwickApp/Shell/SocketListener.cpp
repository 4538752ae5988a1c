#include "TarnwickApp/Shell/SocketListener.h"

#include "TarnwickApp/Shell/HandOverSocket.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarnwick {
namespace {

// As many waiting connections as the toolkit's server lets queue.
constexpr int backlog = 50;
// How long a connection waits for a free descriptor before the next try.
constexpr int retryMilliseconds = 250;

} // namespace

SocketListener::SocketListener(QString path, std::function<bool()> makeRoom, QObject* parent)
    : QObject(parent), path_(std::move(path)), makeRoom_(std::move(makeRoom)) {
    retry_.setSingleShot(true);
    retry_.setInterval(retryMilliseconds);
    connect(&retry_, &QTimer::timeout, this, [this] {
        notifier_->setEnabled(true);
        acceptWaiting();
    });
}

SocketListener::~SocketListener() {
    if (fd_ < 0)
        return;
    notifier_.reset();
    ::close(fd_);
    const QByteArray name = QFile::encodeName(path_);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
        ::unlink(name.constData());
}

bool SocketListener::listen(const std::string& address) {
    if (fd_ >= 0)
        return false;
    const int fd = HandOverSocket::listenAt(address, backlog);
    struct stat info {};
    if (fd < 0)
        return false;
    if (::lstat(QFile::encodeName(path_).constData(), &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    fd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return true;
}

void SocketListener::start() {
    if (fd_ < 0 || notifier_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SocketListener::acceptWaiting);
    acceptWaiting();
}

void SocketListener::acceptWaiting() {
    for (;;) {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection >= 0) {
            emit accepted(connection);
            continue;
        }
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        if ((error == EMFILE || error == ENFILE) && makeRoom_())
            continue;
        // The connection stays queued, and the socket would wake this loop again at once, so
        // it is left alone for a moment.
        notifier_->setEnabled(false);
        retry_.start();
        return;
    }
}

} // namespace tarnwick
