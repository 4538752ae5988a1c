#include "TarnwickCore/Bridge/RequestWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>

namespace tarnwick {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto pollInterval = std::chrono::milliseconds(20);

// Holds SIGPIPE back for the writing thread only; a SIGPIPE that a failed write raised is
// consumed before the mask is restored, so the application need not ignore the signal.
class SigpipeHeldBack final {
public:
    SigpipeHeldBack() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;
    ~SigpipeHeldBack() {
        if (raised_ && !pendingBefore_) {
            const timespec zero{};
            while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    void noteBrokenPipe() { raised_ = true; }

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool pendingBefore_ = false;
    bool raised_ = false;
};

// Waits for room in the pipe for at most one poll interval, never past the deadline.
void awaitRoom(int fd, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd pfd{fd, POLLOUT, 0};
    ::poll(&pfd, 1, static_cast<int>(std::clamp(left, {}, pollInterval).count()));
}

} // namespace

void writeRequest(int fd, const QByteArray& bytes, Clock::time_point deadline,
                  const std::function<bool()>& cancelled) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    SigpipeHeldBack sigpipe;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EAGAIN) {
            if (cancelled() || Clock::now() >= deadline)
                return;
            awaitRoom(fd, deadline);
        } else {
            if (n < 0 && errno == EPIPE)
                sigpipe.noteBrokenPipe();
            return;
        }
    }
}

} // namespace tarnwick
