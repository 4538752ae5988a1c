#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

// What a screen reader hears from the applications on an accessibility bus: the focus moving,
// names and descriptions changing, windows becoming active. It registers for these events as a
// screen reader does, so the applications send them, and reads each element as it arrives.
class AccessibilityEvents final : public QObject {
    Q_OBJECT
public:
    enum class Kind { focus, name, description, activate };
    struct Event {
        Kind kind;
        // The element as read when the event arrived: its role in words, name and description.
        QString roleName;
        QString name;
        QString description;

        // "focus Question (text)", for failure messages.
        QString said() const;
    };

    // Registers for the events with the bus's registry; `failure()` says why when it refused.
    explicit AccessibilityEvents(const QDBusConnection& bus);
    const QString& failure() const { return failure_; }

    // Hands on what has arrived so far, then waits, taking events as they come, until one
    // satisfies `wanted` or `milliseconds` pass. Everything heard stays in `heard()`.
    bool waitFor(const std::function<bool(const Event&)>& wanted, int milliseconds = 60'000);
    // Takes what arrives during `milliseconds`.
    void listen(int milliseconds);
    const QList<Event>& heard() const { return heard_; }
    // Forgets what was heard so far.
    void clear() { heard_.clear(); }
    // Every event heard, one a line.
    QString transcript() const;

private slots:
    void received(const QDBusMessage& message);

private:
    QString property(const QDBusMessage& message, const QString& name) const;
    void take();

    QDBusConnection bus_;
    QString failure_;
    QList<Event> heard_;
};

} // namespace tarnwick
