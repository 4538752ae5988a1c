#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace tarnwick {

// Keeps one running copy per user. A second launch connects to the running copy first and
// hands it a reopen (or nothing, for a launch in the background); only when nobody answers
// is a stale socket removed and the new copy starts listening. The socket lives in the
// user's runtime folder and is open to this user only.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class HandOver { none, answered, silent };

    // The hand-over message of a launch that is not in the background.
    static inline const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");
    static inline const QByteArray answer = QByteArrayLiteral("ok\n");

    // The socket in $XDG_RUNTIME_DIR (or the desktop's private runtime folder).
    static QString standardPath();
    explicit SingleInstance(QString path, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Needs no application object. `answered`: a running copy took the message (an empty
    // message hands over nothing); `silent`: one is connected but did not answer; `none`:
    // nobody runs, and the caller is to `listen` next.
    HandOver handOver(const QByteArray& message);
    // Becomes the running copy; needs the application object. False when the socket could
    // not be created: the application then runs without the hand-over.
    bool listen();
    const QString& path() const { return path_; }

signals:
    void reopenRequested();

private:
    void serve();

    QString path_;
    // Held from the first connection attempt until listening, so two launches at once never
    // both remove and create the socket.
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace tarnwick
