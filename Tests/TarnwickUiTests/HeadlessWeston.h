#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace tarnwick {

// A Wayland compositor of its own for a test, without a screen or an X server, and what it
// reports of the windows it shows.
class HeadlessWeston {
public:
    // Its socket goes into `runtime`, a folder only this user may enter: the XDG_RUNTIME_DIR
    // of the programs that connect to it.
    explicit HeadlessWeston(const QString& runtime);
    ~HeadlessWeston();
    HeadlessWeston(const HeadlessWeston&) = delete;
    HeadlessWeston& operator=(const HeadlessWeston&) = delete;

    bool ready() const { return ready_; }
    // The WAYLAND_DISPLAY value.
    static QString socketName() { return QStringLiteral("wayland-test"); }
    // The titles of the process's top-level windows that the compositor shows with content.
    QStringList shown(qint64 pid) const;

private:
    QString runtime_;
    QProcess compositor_;
    bool ready_ = false;
};

} // namespace tarnwick
