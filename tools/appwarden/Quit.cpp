#include "Quit.h"

#include "Output.h"
#include "Paths.h"
#include "Processes.h"

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarnwick {
namespace {

int identityMismatch() {
    emit({{"state", std::string("identity_mismatch")}});
    return 2;
}

// A process descriptor, taken before the identity check, keeps a recycled process
// identifier from ever receiving the signal meant for the checked process.
class ProcessHandle final {
public:
    explicit ProcessHandle(pid_t pid)
        : fd_(pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1) {}
    ~ProcessHandle() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    bool valid() const { return fd_ >= 0; }
    bool terminate() const { return syscall(SYS_pidfd_send_signal, fd_, SIGTERM, nullptr, 0) == 0; }

private:
    int fd_;
};

} // namespace

int quit(const Command& command) {
    const std::optional<std::string> path = standardizedPath(command.path);
    const std::optional<pid_t> pid = parsePid(command.pidText);
    if (!path || !pid) {
        return identityMismatch();
    }
    const ProcessHandle process(*pid);
    const std::optional<RunningApp> app = runningApplication(*pid);
    if (!process.valid() || !app || app->bundle != resolvedPath(*path)) {
        return identityMismatch();
    }
    const char* state = process.terminate() ? "quit_requested" : "quit_refused";
    emit({{"pid", std::int64_t{*pid}}, {"state", std::string(state)}});
    return 0;
}

} // namespace tarnwick
