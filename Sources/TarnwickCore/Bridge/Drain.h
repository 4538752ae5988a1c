#pragma once

#include "TarnwickCore/Bridge/UniqueFd.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace tarnwick {

// Reads one pipe of a child process to its end on a thread of its own, holding the first
// `keep` bytes and noting when more than `limit` bytes came.
class Drain final {
public:
    using Clock = std::chrono::steady_clock;

    // Owns `fd` (the read end), `stopFd` (an eventfd that stop() signals) and `doneFd` (an
    // eventfd that the reader signals when it has finished).
    Drain(UniqueFd fd, UniqueFd stopFd, UniqueFd doneFd, qint64 limit, qint64 keep);
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;
    // Stops a reader that is still running and waits for it.
    ~Drain();

    // Starts the reader on a new detached thread; its last act is to signal `done`.
    void start();
    // Makes the reader take only what the pipe holds already and finish, for a pipe that a
    // stray process keeps open.
    void stop();
    // Whether both readers have finished by `deadline`; blocks in the kernel until one of
    // them finishes or the deadline comes.
    static bool waitBoth(Drain& first, Drain& second, Clock::time_point deadline);
    void wait();

    QByteArray bytes() const;
    bool over() const;

private:
    void readToEnd();
    bool readSome(std::vector<char>& buffer);
    void awaitData() const;
    void readLeftovers(std::vector<char>& buffer);
    void take(const char* data, qint64 size);
    bool finishedBy(int pollTimeout);

    UniqueFd fd_;
    UniqueFd stopFd_;
    UniqueFd done_;
    const qint64 limit_;
    const qint64 keep_;
    std::atomic<bool> stopping_ = false;
    bool started_ = false;
    bool finished_ = false;

    mutable std::mutex lock_;
    QByteArray bytes_;
    qint64 count_ = 0;
    bool over_ = false;
};

} // namespace tarnwick
