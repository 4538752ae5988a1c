#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace tarnwick::bench {

// Records the longest gap between ticks of a 1 ms main-thread timer: the longest time the
// main thread's event loop could not run. On a busy machine the wall-clock gap also counts
// time the thread waited for a processor, so the main thread's own processor time over the
// same gap is recorded as well.
class StallMeter {
public:
    StallMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
            const qint64 cpu = threadMicroseconds();
            longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            lastCpu_ = cpu;
        });
        timer_.setTimerType(Qt::PreciseTimer);
        clock_.start();
        lastCpu_ = threadMicroseconds();
        timer_.start(1);
    }
    qint64 longestMs() const { return longest_; }
    double longestCpuMs() const { return double(longestCpu_) / 1000.0; }

private:
    static qint64 threadMicroseconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    qint64 lastCpu_ = 0;
    qint64 longestCpu_ = 0;
};

} // namespace tarnwick::bench
