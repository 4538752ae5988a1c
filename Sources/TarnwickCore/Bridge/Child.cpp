#include "TarnwickCore/Bridge/Child.h"

#include "TarnwickCore/Bridge/ChildSpawn.h"
#include "TarnwickCore/Bridge/Drain.h"
#include "TarnwickCore/Bridge/RequestWriter.h"
#include "TarnwickCore/Bridge/RunningChildren.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace tarnwick {

namespace {

using namespace std::chrono_literals;

constexpr qint64 stdoutLimit = 8'388'608;
constexpr qint64 stdoutKeep = 8'388'608;
constexpr qint64 stderrLimit = 8'388'608;
constexpr qint64 stderrKeep = 4'096;
constexpr auto pollInterval = 20ms;
constexpr auto killGrace = 100ms;

// Non-finite and negative limits are taken as 0 and absurd ones capped, so that the
// conversion to clock ticks stays defined.
std::chrono::steady_clock::time_point deadlineAfter(double seconds) {
    seconds = std::min(seconds >= 0 ? seconds : 0.0, 1e9);
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

} // namespace

// The started child: waiting for it and signalling its group. While it has not been reaped,
// leaving the spawn by any path ends its group and reaps it.
class Child::Process final {
public:
    Process(Child& child, pid_t pid)
        : child_(child), pid_(pid), pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (!reaped_) {
            signalGroup(SIGKILL);
            awaitExit();
        }
    }

    pid_t pid() const { return pid_; }

    void signalGroup(int signal) const { ::kill(-pid_, signal); }

    void terminateGroup() const {
        signalGroup(SIGTERM);
        std::this_thread::sleep_for(killGrace);
        signalGroup(SIGKILL);
    }

    // Waits without blocking; true once the child has exited, and then it is reaped. A wait
    // that fails for another reason than an interruption counts as an exit.
    bool hasExited() {
        siginfo_t info{};
        const int result = ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT);
        if ((result == 0 && info.si_pid == 0) || (result < 0 && errno == EINTR))
            return false;
        reap();
        return true;
    }

    void awaitExit() {
        siginfo_t info{};
        while (::waitid(P_PID, pid_, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        reap();
    }

    // Until `deadline` at the latest; ends as soon as the child exits or `wake` is signalled,
    // and then takes the signal. Without a process descriptor, or without `wake`, an exit or
    // a signal is noticed only at the next poll interval.
    void pause(Clock::time_point deadline, int wake) const {
        auto most = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (pidfd_.get() < 0 || wake < 0)
            most = std::min<std::chrono::milliseconds>(most, pollInterval);
        most = std::clamp<std::chrono::milliseconds>(most, 0ms, 24h);
        pollfd fds[] = {{pidfd_.get(), POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, static_cast<int>(most.count())) > 0 && (fds[1].revents & POLLIN)) {
            eventfd_t taken = 0;
            ::eventfd_read(wake, &taken);
        }
    }

    qint32 status() const {
        const int signal = waitStatus_ & 0x7f;
        return signal != 0 ? 128 + signal : (waitStatus_ >> 8) & 0xff;
    }

private:
    // The pid is cleared before the id goes back to the system, so that a late cancellation
    // never signals a group that may belong to someone else by then. A cancelled call's group
    // goes with its leader: members that outlived it are killed while the unreaped leader
    // still holds the group's id.
    void reap() {
        if (child_.isCancelled())
            signalGroup(SIGKILL);
        RunningChildren::remove(child_);
        child_.clearPid();
        int status = 0;
        pid_t result;
        while ((result = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
        if (result == pid_)
            waitStatus_ = status;
        reaped_ = true;
    }

    Child& child_;
    const pid_t pid_;
    const UniqueFd pidfd_;
    int waitStatus_ = 0;
    bool reaped_ = false;
};

Child::Result Child::spawn(const QStringList& arguments, const TextMap& env,
                           const QByteArray& stdin, double timeout) {
    return spawn(arguments, ChildEnvironment::fromMap(env), stdin, timeout);
}

Child::Result Child::spawn(const QStringList& arguments, const ChildEnvironment& env,
                           const QByteArray& stdin, double timeout, int program) {
    ChildPipes pipes = makePipes();
    Process process(*this, startProcess(arguments, env, pipes, program));
    if (storePid(process.pid()))
        process.signalGroup(SIGTERM);
    Drain out(std::move(pipes.out.read), pipes.drainStop.get(), stdoutLimit, stdoutKeep,
              wake.get());
    Drain err(std::move(pipes.err.read), pipes.drainStop.get(), stderrLimit, stderrKeep);
    out.start();
    err.start();
    // Set before the write, so that an engine that never reads its input cannot hold the
    // call past its limit.
    const Clock::time_point deadline = deadlineAfter(timeout);
    writeRequest(pipes.in.write.get(), stdin, deadline, [this] { return isCancelled(); });
    pipes.in.write.reset();
    if (!pollUntilExit(process, out, deadline))
        endEarly(process, out, err);
    return collect(process, out, err, deadline);
}

Child::Child() : wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Child::kill() {
    const std::lock_guard guard(lock);
    if (pid > 0)
        ::kill(-pid, SIGKILL);
}

void Child::cancel() {
    // Signalled under the lock: the pid is cleared under it before the child is reaped.
    const std::lock_guard guard(lock);
    cancelled = true;
    if (pid > 0)
        ::kill(-pid, SIGTERM);
    if (wake.get() >= 0)
        ::eventfd_write(wake.get(), 1);
}

bool Child::storePid(pid_t started) {
    // Recorded before the pid is, so that a quit meanwhile waits for this child too; outside
    // this child's lock, since the quit holds the registry's while it cancels children.
    if (!RunningChildren::add(*this))
        cancel();
    const std::lock_guard guard(lock);
    pid = started;
    return cancelled;
}

void Child::clearPid() {
    const std::lock_guard guard(lock);
    pid = 0;
}

bool Child::isCancelled() {
    const std::lock_guard guard(lock);
    return cancelled;
}

bool Child::pollUntilExit(Process& process, const Drain& out, Clock::time_point deadline) {
    while (!process.hasExited()) {
        if (out.over()) {
            process.terminateGroup();
            continue;
        }
        if (isCancelled() || Clock::now() >= deadline)
            return false;
        process.pause(deadline, wake.get());
    }
    return true;
}

void Child::endEarly(Process& process, Drain& out, Drain& err) {
    process.terminateGroup();
    process.awaitExit();
    // The bytes are dropped: a descendant that left the group and holds a pipe must not
    // keep the call waiting for end of file.
    out.stop();
    err.stop();
    out.wait();
    err.wait();
    throw isCancelled() ? BridgeError::cancelled() : BridgeError::timeout();
}

Child::Result Child::collect(const Process& process, Drain& out, Drain& err,
                             Clock::time_point deadline) {
    awaitDrains(out, err, deadline);
    if (isCancelled())
        throw BridgeError::cancelled();
    return {out.bytes(), err.bytes(), process.status(), out.over()};
}

// A descendant that left the group may keep a pipe open after the child has exited: then
// the call ends with what was read once its limit passes or it is cancelled.
void Child::awaitDrains(Drain& out, Drain& err, Clock::time_point deadline) {
    const auto tick = [deadline] { return std::min(Clock::now() + pollInterval, deadline); };
    while (!(out.waitUntil(tick()) && err.waitUntil(tick()))) {
        if (isCancelled() || Clock::now() >= deadline) {
            out.stop();
            err.stop();
            break;
        }
    }
    out.wait();
    err.wait();
}

} // namespace tarnwick
