#include "TarnwickCore/Bridge/Drain.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace tarnwick {

namespace {

constexpr qint64 bufferSize = 65536;

qint64 pipeCapacity(int fd) {
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    return size > 0 ? size : bufferSize;
}

} // namespace

Drain::Drain(UniqueFd fd, UniqueFd stopFd, UniqueFd doneFd, qint64 limit, qint64 keep)
    : fd_(std::move(fd)), stopFd_(std::move(stopFd)), done_(std::move(doneFd)), limit_(limit),
      keep_(keep) {
    // Non-blocking: the reader waits in poll, where a stop reaches it too.
    ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) | O_NONBLOCK);
}

Drain::~Drain() {
    if (started_ && !finished_) {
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
    ::eventfd_write(stopFd_.get(), 1);
}

bool Drain::waitBoth(Drain& first, Drain& second, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int timeout = static_cast<int>(std::max<qint64>(left.count(), 0));
    if (first.finished_)
        return second.finishedBy(timeout);
    if (second.finished_)
        return first.finishedBy(timeout);
    pollfd fds[] = {{first.done_.get(), POLLIN, 0}, {second.done_.get(), POLLIN, 0}};
    ::poll(fds, 2, timeout);
    return first.finishedBy(0) && second.finishedBy(0);
}

void Drain::wait() {
    while (!finishedBy(-1)) {
    }
}

bool Drain::finishedBy(int pollTimeout) {
    if (!finished_) {
        pollfd fd{done_.get(), POLLIN, 0};
        finished_ = ::poll(&fd, 1, pollTimeout) > 0;
    }
    return finished_;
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
    std::vector<char> buffer(bufferSize);
    bool atEnd = false;
    while (!atEnd && !stopping_) {
        awaitData();
        atEnd = !stopping_ && !readSome(buffer);
    }
    if (!atEnd)
        readLeftovers(buffer);
    fd_.reset();
    ::eventfd_write(done_.get(), 1);
}

// False at end of file or on an error other than an interruption.
bool Drain::readSome(std::vector<char>& buffer) {
    const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
    if (n > 0)
        take(buffer.data(), n);
    return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}

void Drain::awaitData() const {
    pollfd fds[] = {{fd_.get(), POLLIN, 0}, {stopFd_.get(), POLLIN, 0}};
    ::poll(fds, 2, -1);
}

// At most one pipe's capacity: all that the child wrote before it exited, while a stray
// writer that never stops cannot hold the reader.
void Drain::readLeftovers(std::vector<char>& buffer) {
    for (qint64 left = pipeCapacity(fd_.get()); left > 0;) {
        const ssize_t n = ::read(fd_.get(), buffer.data(), std::min<qint64>(left, buffer.size()));
        if (n > 0) {
            take(buffer.data(), n);
            left -= n;
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

void Drain::take(const char* data, qint64 size) {
    const std::lock_guard guard(lock_);
    count_ += size;
    if (bytes_.size() < keep_)
        bytes_.append(data, std::min(size, keep_ - bytes_.size()));
    over_ = count_ > limit_;
}

} // namespace tarnwick
