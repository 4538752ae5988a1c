#include "VirtualClock.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <qcoro/qcorosignal.h>

namespace tarnwick {

QCoro::Task<> VirtualClock::sleep(std::chrono::milliseconds delay, std::stop_token stop) {
    waits_.append(delay);
    if (stop.stop_requested())
        co_return;
    Alarm alarm;
    sleepers_.append({now_ + delay, &alarm});
    const std::stop_callback wake(stop, [&alarm] { alarm.ring(); });
    co_await qCoro(&alarm, &Alarm::rang);
    sleepers_.removeIf([&alarm](const Sleeper& s) { return s.alarm == &alarm; });
}

void VirtualClock::advance(std::chrono::milliseconds by) {
    now_ += by;
    for (const Sleeper& sleeper : std::as_const(sleepers_)) {
        if (sleeper.deadline <= now_)
            sleeper.alarm->ring();
    }
    settle();
}

void settle() {
    for (int round = 0; round < 50; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace tarnwick
