#include "TarnwickCore/Bridge/Drain.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>

namespace tarnwick {

namespace {

constexpr qint64 bufferSize = 65536;

qint64 pipeCapacity(int fd) {
    const int size = ::fcntl(fd, F_GETPIPE_SZ);
    return size > 0 ? size : bufferSize;
}

} // namespace

Drain::Drain(UniqueFd fd, UniqueFd stopFd, qint64 limit, qint64 keep)
    : fd_(std::move(fd)), stopFd_(std::move(stopFd)), limit_(limit), keep_(keep) {
    // Address space only: pages are taken as bytes arrive, and the bytes never move.
    bytes_.reserve(keep_);
    // Non-blocking: the reader waits in poll, where a stop reaches it too.
    ::fcntl(fd_.get(), F_SETFL, ::fcntl(fd_.get(), F_GETFL) | O_NONBLOCK);
}

Drain::~Drain() {
    if (thread_.joinable()) {
        stop();
        thread_.join();
    }
}

void Drain::start() {
    thread_ = std::thread(&Drain::readToEnd, this);
}

void Drain::stop() {
    stopping_ = true;
    ::eventfd_write(stopFd_.get(), 1);
}

bool Drain::waitUntil(Clock::time_point deadline) {
    if (!finished_)
        finished_ = done_.try_acquire_until(deadline);
    return finished_;
}

void Drain::wait() {
    if (!finished_)
        done_.acquire();
    finished_ = true;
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
    {
        const std::lock_guard guard(lock_);
        bytes_.squeeze();
    }
    done_.release();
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
