#pragma once

#include "TarnwickApp/Model/Clock.h"

#include <QList>
#include <QObject>

namespace tarnwick {

// Wakes one sleeper of the virtual clock from the event loop.
class Alarm final : public QObject {
    Q_OBJECT

public:
    void ring() { QMetaObject::invokeMethod(this, &Alarm::rang, Qt::QueuedConnection); }

signals:
    void rang();
};

// A clock whose time moves only when a test advances it.
class VirtualClock final : public Clock {
public:
    QCoro::Task<> sleep(std::chrono::milliseconds delay, std::stop_token stop) override;

    // Moves time forward, wakes every sleeper that is due and lets the woken work settle.
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const { return now_; }
    // Every delay asked for, in order.
    const QList<std::chrono::milliseconds>& waits() const { return waits_; }
    qsizetype sleepers() const { return sleepers_.size(); }

private:
    struct Sleeper {
        std::chrono::milliseconds deadline;
        Alarm* alarm;
    };

    std::chrono::milliseconds now_{0};
    QList<std::chrono::milliseconds> waits_;
    QList<Sleeper> sleepers_;
};

// Runs the event loop until queued work, worker threads included, has settled.
void settle();

} // namespace tarnwick
