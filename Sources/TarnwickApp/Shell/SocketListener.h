#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace tarnwick {

// A listening Unix socket that keeps listening when the process runs out of descriptors, where
// the toolkit's local server closes and removes its socket for good. A connection that finds
// no descriptor free waits in the queue until one is.
class SocketListener final : public QObject {
    Q_OBJECT
public:
    // `makeRoom` frees a descriptor when it can (by dropping a connection, say) and says
    // whether it did.
    SocketListener(QString path, std::function<bool()> makeRoom, QObject* parent = nullptr);
    // Closes the socket and removes its file, unless another file took its place.
    ~SocketListener() override;

    // Replaces whatever lies at the path, reached through `address`, with a socket that only
    // this user may connect to; false with errno set when it cannot. Needs no application
    // object: connections wait in the queue until `start`.
    bool listen(const std::string& address);
    // Accepts connections from now on; needs the application object.
    void start();

signals:
    // A new connection's descriptor, now the receiver's to close.
    void accepted(int descriptor);

private:
    void acceptWaiting();

    QString path_;
    std::function<bool()> makeRoom_;
    int fd_ = -1;
    // The socket file's identity, so that closing never removes another's.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer retry_;
};

} // namespace tarnwick
