#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "TarnwickPlatform/FileLock.h"

#include <cerrno>
#include <memory>
#include <optional>

class QLocalSocket;

namespace tarnwick {

class SocketListener;

// Keeps one running copy per user. A second launch connects to the running copy first and
// hands it a reopen (or nothing, for a launch in the background); only when nobody answers
// is a stale socket removed and the new copy starts listening. The running copy holds a lock
// for as long as it runs, so a launch that finds no answer while it runs never becomes a second
// copy. The socket lives in a folder that only this user may enter, and neither side talks to
// a peer of another user. A folder where the socket, its launch lock or its marker of the
// running copy cannot be made is passed over for the next, as every launch passes it over.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class HandOver { none, answered, silent };

    // What could not be made: the file and the system's error number.
    struct Obstacle {
        QString path;
        int error = 0;
    };

    // A reopen is this line, or this word, a space and the launch's activation token.
    static inline const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");
    static inline const QByteArray answer = QByteArrayLiteral("ok\n");
    // A connection that has not handed its line over by then is dropped.
    static constexpr int idleMilliseconds = 5000;
    // Connections kept at once; a further one drops the oldest.
    static constexpr int mostConnections = 16;
    // A connection this young is never dropped to make room for another: it is about to
    // hand its line over.
    static constexpr int speakMilliseconds = 1000;

    // The folders where the socket may live, in order: $XDG_RUNTIME_DIR, then one of the
    // application's own in the temporary folder and in the user's cache folder, each only
    // when its name is exactly the folder's. A folder is used only when it is this user's
    // alone; the application's own are made when missing.
    static QStringList standardFolders();
    // The socket's path in `folder`.
    static QString socketIn(const QString& folder);
    // The reopen line for a launch with this activation token (empty for none).
    static QByteArray reopen(const QByteArray& token);
    explicit SingleInstance(QStringList folders, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Needs no application object. `answered`: a running copy took the message (an empty
    // message hands over nothing); `silent`: one runs but did not answer, or another launch is
    // still becoming the running copy; `none`: nobody runs, and the caller is to `listen` next.
    HandOver handOver(const QByteArray& message);
    // Becomes the running copy; needs the application object. False when no folder had room
    // for the socket: the application then runs without the hand-over.
    bool listen();
    // The socket this copy listens on, or the running copy's that answered.
    const QString& path() const { return path_; }
    // What the last folder passed over lacked, or that there was no folder to try.
    const Obstacle& obstacle() const { return obstacle_; }

signals:
    // `token` is the activation token the launch brought, empty when it brought none.
    void reopenRequested(const QByteArray& token);

private:
    struct Connection {
        QPointer<QLocalSocket> socket;
        QElapsedTimer age;
    };
    enum class InFolder { passedOver, answered, silent, becameCopy };

    InFolder tryFolder(const QString& folder, const QByteArray& message);
    void passOver(const QString& path, int error);
    void serve(int descriptor);
    void admit(QLocalSocket* socket);
    void read(QLocalSocket* socket);
    // Drops the oldest connection that is still open and has had time to speak; false when
    // there is none.
    bool dropOldest();
    bool dropOldestOf(qint64 minimumAge);

    QStringList folders_;
    QString path_;
    Obstacle obstacle_{QStringLiteral("a private folder"), ENOENT};
    // Held by the running copy from the hand-over that found nobody until it ends.
    std::optional<FileLock> running_;
    std::unique_ptr<SocketListener> listener_;
    QList<Connection> connections_;
};

} // namespace tarnwick
