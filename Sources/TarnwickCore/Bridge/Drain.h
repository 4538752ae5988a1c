#pragma once

#include "TarnwickCore/Bridge/UniqueFd.h"

#include <QByteArray>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace tarnwick {

// Reads one pipe of a child process to its end on a thread of its own, holding the first
// `keep` bytes and noting when more than `limit` bytes came.
class Drain final {
public:
    using Clock = std::chrono::steady_clock;

    // Owns `fd` (the read end); `stopFd` is an eventfd that stop() signals, shared by the
    // drains of one child and kept open by its owner while they live. `overFd`, when given,
    // is an eventfd signalled once when more than `limit` bytes have come.
    Drain(UniqueFd fd, int stopFd, qint64 limit, qint64 keep, int overFd = -1);
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;
    // Stops a reader that is still running and waits for it.
    ~Drain();

    // Starts the reader on a new detached thread; its last act is to signal `done`.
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
    ssize_t readOnce(std::vector<char>& scratch, qint64 most);
    void awaitData() const;
    void readLeftovers(std::vector<char>& scratch);
    void signalDone();

    UniqueFd fd_;
    const int stopFd_;
    const int overFd_;
    const qint64 limit_;
    const qint64 keep_;
    std::atomic<bool> stopping_ = false;
    bool started_ = false;

    // The done signal: a flag and its condition, waited on without spinning.
    std::mutex doneLock_;
    std::condition_variable doneChanged_;
    bool done_ = false;

    mutable std::mutex lock_;
    QByteArray bytes_;
    qint64 count_ = 0;
    bool over_ = false;
};

} // namespace tarnwick
