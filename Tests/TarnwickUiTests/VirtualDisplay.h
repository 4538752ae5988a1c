#pragma once

#include <QHash>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

struct _XDisplay;

namespace tarnwick {

// An X server of its own for a test, and what the test sees of a process's windows on it.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();

    bool ready() const { return display_ != nullptr; }
    // The DISPLAY value, ":<number>".
    const QString& name() const { return name_; }

    struct Window {
        unsigned long id;
        QString title;
    };

    // The mapped top-level windows of a process.
    QList<Window> viewable(qint64 pid) const;
    bool shows(qint64 pid, const QString& title) const;
    // What the window's close button does.
    void close(unsigned long window) const;
    // The key named `key` ("q", "Return") typed into the window, with Ctrl when `control`.
    void press(unsigned long window, const char* key, bool control) const;
    // The class part of the window's WM_CLASS.
    QString windowClass(unsigned long window) const;
    // Whether any top-level window of the process was ever mapped since the display started.
    bool everMapped(qint64 pid) const;
    // The startup-notification messages broadcast since the display started, in order.
    QStringList startupMessages() const;
    // Starts a window manager on the display, as a desktop has; false when none is installed
    // or it did not take over. It places, frames and focuses windows from then on.
    bool manageWindows();
    // The window's frame on the screen: its position and size with the manager's decorations.
    QRect frame(unsigned long window) const;

private:
    qint64 processOf(unsigned long window) const;
    void collect(unsigned long parent, qint64 pid, int depth, QList<Window>& found) const;
    QString title(unsigned long window) const;
    // Takes in what the display reported so far.
    void readEvents() const;

    QProcess server_;
    QProcess manager_;
    QString name_;
    _XDisplay* display_ = nullptr;
    mutable QList<qint64> mappedBy_;
    mutable QHash<unsigned long, QByteArray> partialMessages_;
    mutable QStringList startupMessages_;
};

} // namespace tarnwick
