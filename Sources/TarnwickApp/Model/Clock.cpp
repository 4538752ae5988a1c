#include "TarnwickApp/Model/Clock.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace tarnwick {
namespace {

class SteadyClock final : public Clock {
public:
    QCoro::Task<> sleep(std::chrono::milliseconds delay, std::stop_token stop) override {
        if (stop.stop_requested())
            co_return;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        // A stop may come from any thread; the timer is woken on its own.
        const std::stop_callback wake(
            stop, [&timer] { QMetaObject::invokeMethod(&timer, [&timer] { timer.start(0); }); });
        timer.start(delay);
        co_await qCoro(timer).waitForTimeout();
    }
};

} // namespace

std::shared_ptr<Clock> Clock::steady() {
    return std::make_shared<SteadyClock>();
}

} // namespace tarnwick
