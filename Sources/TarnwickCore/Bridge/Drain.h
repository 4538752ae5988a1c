#pragma once

#include "TarnwickCore/Bridge/UniqueFd.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace tarnwick {

// Reads one pipe of a child process to its end on a thread of its own, holding the first
// `keep` bytes and noting when more than `limit` bytes came.
class Drain final {
public:
    using Clock = std::chrono::steady_clock;

    // Owns `fd` (the read end) and `stopFd` (an eventfd that stop() signals).
    Drain(UniqueFd fd, UniqueFd stopFd, qint64 limit, qint64 keep);
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;
    ~Drain();

    void start();
    // Makes the reader take only what the pipe holds already and finish, for a pipe that a
    // stray process keeps open.
    void stop();
    // Whether the reader has finished by `deadline`.
    bool waitUntil(Clock::time_point deadline);
    void wait();

    QByteArray bytes() const;
    bool over() const;

private:
    void readToEnd();
    bool readSome(std::vector<char>& buffer);
    void awaitData() const;
    void readLeftovers(std::vector<char>& buffer);
    void take(const char* data, qint64 size);

    UniqueFd fd_;
    UniqueFd stopFd_;
    const qint64 limit_;
    const qint64 keep_;
    std::atomic<bool> stopping_ = false;
    std::counting_semaphore<> done_{0};
    bool finished_ = false;
    std::thread thread_;

    mutable std::mutex lock_;
    QByteArray bytes_;
    qint64 count_ = 0;
    bool over_ = false;
};

} // namespace tarnwick
