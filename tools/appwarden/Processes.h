#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarnwick {

// A running application: a process whose executable lies inside a bundle with an
// identifier and whose parent is not a process of that same bundle (a bundle's helper
// processes belong to the application that started them).
struct RunningApp {
    pid_t pid = 0;
    std::string bundle;
    std::string bundleId;

    bool operator==(const RunningApp&) const = default;
};

// The identifiers of the processes now in /proc, ascending.
std::vector<pid_t> processIds();

// The path of the program the process runs, "<path> (deleted)" once that file was replaced;
// nothing once the process has exited, for a kernel thread, and for another user's process.
std::optional<std::string> executablePath(pid_t pid);

std::optional<RunningApp> runningApplication(pid_t pid);

// The running application a process belongs to: itself, or the application whose helper
// it is.
std::optional<RunningApp> owningApplication(pid_t pid);

// Every running application, ascending by process identifier.
std::vector<RunningApp> runningApplications();

} // namespace tarnwick
