#pragma once

#include <QList>
#include <QProcess>
#include <QString>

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

private:
    qint64 processOf(unsigned long window) const;
    QString title(unsigned long window) const;

    QProcess server_;
    QString name_;
    _XDisplay* display_ = nullptr;
};

} // namespace tarnwick
