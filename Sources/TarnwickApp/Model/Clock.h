#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <stop_token>

namespace tarnwick {

// Every wait of the model goes through one clock, so tests can run it in virtual time.
class Clock {
public:
    virtual ~Clock() = default;

    // Resumes after `delay` on a monotonic clock, or at once when `stop` is requested.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds delay, std::stop_token stop) = 0;

    // The real clock of the application.
    static std::shared_ptr<Clock> steady();
};

} // namespace tarnwick
