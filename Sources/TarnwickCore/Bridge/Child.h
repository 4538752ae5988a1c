#pragma once

#include "TarnwickCore/Bridge/Bridge.h"

#include <sys/types.h>

#include <chrono>
#include <mutex>

namespace tarnwick {

class ChildEnvironment;
class Drain;

// One engine process of one call: started in a process group of its own with three pipes,
// fed its request, drained on two threads, waited for, and ended as a whole group when its
// output grows too large, its time runs out or the caller cancels. Never reused.
class Child final {
public:
    struct Result {
        QByteArray stdout;
        QByteArray stderr;
        // The exit code, or 128 plus the signal number when a signal ended the child.
        qint32 status = 0;
        // Standard output passed its limit.
        bool tooLarge = false;

        bool operator==(const Result&) const = default;
    };

    // Runs `arguments` (the first is the program path; no search path is consulted) with
    // the environment `env`, writes `stdin` to it and returns what came back. Throws
    // BridgeError failed, timeout or cancelled; the child is reaped on every path. With
    // `program`, the open file `program` is started in place of the file at the path.
    Result spawn(const QStringList& arguments, const TextMap& env, const QByteArray& stdin,
                 double timeout);
    Result spawn(const QStringList& arguments, const ChildEnvironment& env, const QByteArray& stdin,
                 double timeout, int program = -1);

    Child();

    // The caller's cancellation, from any thread: ends the child's process group, or has
    // the spawn do so as soon as it has started the child.
    void cancel();
    // Kills the child's process group at once, from any thread, while the child is not reaped.
    void kill();

private:
    using Clock = std::chrono::steady_clock;
    class Process;

    bool storePid(pid_t started);
    void clearPid();
    bool isCancelled();

    bool pollUntilExit(Process& process, const Drain& out, Clock::time_point deadline);
    [[noreturn]] void endEarly(Process& process, Drain& out, Drain& err);
    Result collect(const Process& process, Drain& out, Drain& err, Clock::time_point deadline);
    void awaitDrains(Drain& out, Drain& err, Clock::time_point deadline);

    std::mutex lock;
    pid_t pid = 0;
    bool cancelled = false;
    // An eventfd that a cancellation and a standard output past its limit signal, so that the
    // wait for the child ends at once on either, and not before.
    const UniqueFd wake;
};

} // namespace tarnwick
