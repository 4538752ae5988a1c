#pragma once

#include <QByteArray>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include "TarnwickPlatform/FileLock.h"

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
// a peer of another user.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class HandOver { none, answered, silent };

    // A reopen is this line, or this word, a space and the launch's activation token.
    static inline const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");
    static inline const QByteArray answer = QByteArrayLiteral("ok\n");
    // A connection that has not handed its line over by then is dropped.
    static constexpr int idleMilliseconds = 5000;
    // Connections kept at once; a further one drops the oldest.
    static constexpr int mostConnections = 16;

    // The socket in a private folder of this user: $XDG_RUNTIME_DIR, the toolkit's runtime
    // folder, or one of the application's own in the user's cache folder; empty when none of
    // them is private.
    static QString standardPath();
    // The reopen line for a launch with this activation token (empty for none).
    static QByteArray reopen(const QByteArray& token);
    explicit SingleInstance(QString path, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Needs no application object. `answered`: a running copy took the message (an empty
    // message hands over nothing); `silent`: one runs but did not answer, or another launch is
    // still becoming the running copy; `none`: nobody runs, and the caller is to `listen` next.
    HandOver handOver(const QByteArray& message);
    // Becomes the running copy; needs the application object. False when the socket could
    // not be created: the application then runs without the hand-over.
    bool listen();
    const QString& path() const { return path_; }

signals:
    // `token` is the activation token the launch brought, empty when it brought none.
    void reopenRequested(const QByteArray& token);

private:
    void serve(int descriptor);
    void admit(QLocalSocket* socket);
    void read(QLocalSocket* socket);
    // Drops the oldest connection that is still open; false when there is none.
    bool dropOldest();

    QString path_;
    // Held from the first connection attempt until listening, so two launches at once never
    // both remove and create the socket.
    QLockFile lock_;
    // Held by the running copy from the hand-over that found nobody until it ends.
    std::optional<FileLock> running_;
    std::unique_ptr<SocketListener> listener_;
    QList<QPointer<QLocalSocket>> connections_;
};

} // namespace tarnwick
