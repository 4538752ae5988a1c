#include "TarnwickCore/Bridge/Drain.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <thread>

namespace tarnwick {

namespace {

constexpr qint64 bufferSize = 65536;

qint64 pipeCapacity(int fd) {
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    return size > 0 ? size : bufferSize;
}

} // namespace

Drain::Drain(UniqueFd fd, int stopFd, qint64 limit, qint64 keep, int overFd)
    : fd_(std::move(fd)), stopFd_(stopFd), overFd_(overFd), limit_(limit), keep_(keep) {
    // Non-blocking: the reader waits in poll, where a stop reaches it too.
    ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) | O_NONBLOCK);
}

Drain::~Drain() {
    if (started_ && !waitUntil(Clock::now())) {
        stop();
        wait();
    }
}

// Detached: nobody waits for the thread's exit, only for its done signal, after which the
// reader touches nothing of this object.
void Drain::start() {
    std::thread(&Drain::readToEnd, this).detach();
    started_ = true;
}

void Drain::stop() {
    stopping_ = true;
    ::eventfd_write(stopFd_, 1);
}

bool Drain::waitUntil(Clock::time_point deadline) {
    std::unique_lock guard(doneLock_);
    return doneChanged_.wait_until(guard, deadline, [this] { return done_; });
}

void Drain::wait() {
    std::unique_lock guard(doneLock_);
    doneChanged_.wait(guard, [this] { return done_; });
}

// Under the lock, so that a waiter that sees the flag can only go on, and destroy this
// drain, once the reader has let go of it.
void Drain::signalDone() {
    const std::lock_guard guard(doneLock_);
    done_ = true;
    doneChanged_.notify_all();
}

QByteArray Drain::bytes() const {
    const std::lock_guard guard(lock_);
    return bytes_;
}

bool Drain::over() const {
    const std::lock_guard guard(lock_);
    return over_;
}

void Drain::readToEnd() {
    std::vector<char> scratch(bufferSize);
    bool atEnd = false;
    while (!atEnd && !stopping_) {
        const ssize_t n = readOnce(scratch, std::numeric_limits<qint64>::max());
        if (n < 0 && errno == EAGAIN)
            awaitData();
        atEnd = n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN);
    }
    if (!atEnd)
        readLeftovers(scratch);
    fd_.reset();
    signalDone();
}

// Straight into the kept bytes while they have room, each read as large as that room (a
// pipe of a megabyte empties in one read once the bytes have grown); into `scratch` once the
// bytes are full, to be counted and dropped. Reads at most `most` bytes and returns what
// read() returned.
ssize_t Drain::readOnce(std::vector<char>& scratch, qint64 most) {
    char* target = scratch.data();
    qint64 room = qint64(scratch.size());
    qsizetype kept = 0;
    {
        const std::lock_guard guard(lock_);
        kept = bytes_.size();
        if (kept < keep_) {
            if (bytes_.capacity() - kept < std::min<qint64>(keep_ - kept, bufferSize))
                bytes_.reserve(
                    std::min(keep_, std::max<qint64>(2 * bytes_.capacity(), kept + bufferSize)));
            target = bytes_.data() + kept;
            room = std::min<qint64>(bytes_.capacity(), keep_) - kept;
        }
    }
    const ssize_t n = ::read(fd_.get(), target, size_t(std::min(room, most)));
    bool crossed = false;
    if (n > 0) {
        const std::lock_guard guard(lock_);
        if (target != scratch.data())
            bytes_.resize(kept + n);
        count_ += n;
        crossed = !over_ && count_ > limit_;
        over_ = count_ > limit_;
    }
    if (crossed && overFd_ >= 0)
        ::eventfd_write(overFd_, 1);
    return n;
}

void Drain::awaitData() const {
    pollfd fds[] = {{fd_.get(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    ::poll(fds, 2, -1);
}

// At most one pipe's capacity: all that the child wrote before it exited, while a stray
// writer that never stops cannot hold the reader.
void Drain::readLeftovers(std::vector<char>& scratch) {
    for (qint64 left = pipeCapacity(fd_.get()); left > 0;) {
        const ssize_t n = readOnce(scratch, left);
        if (n > 0)
            left -= n;
        else if (n == 0 || errno != EINTR)
            return;
    }
}

} // namespace tarnwick
