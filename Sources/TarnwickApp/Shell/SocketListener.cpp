#include "TarnwickApp/Shell/SocketListener.h"

#include <QFile>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool SocketListener::listen() {
    const QByteArray name = QFile::encodeName(path_);
    sockaddr_un address{};
    if (fd_ >= 0 || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ::unlink(name.constData());
    struct stat info {};
    // Owner only: the bind creates the file under the umask, so it is narrowed before anyone
    // may connect, that is before listening.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), 0600) != 0 || ::lstat(name.constData(), &info) != 0 ||
        ::listen(fd, backlog) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SocketListener::acceptWaiting);
    return true;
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
