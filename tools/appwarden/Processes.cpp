#include "Processes.h"

#include "Bundle.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace tarnwick {
namespace {

std::string procPath(pid_t pid, const char* entry) {
    return "/proc/" + std::to_string(pid) + '/' + entry;
}

std::optional<pid_t> numericName(const char* name) {
    pid_t pid = 0;
    const char* end = name + std::char_traits<char>::length(name);
    const auto [last, error] = std::from_chars(name, end, pid);
    if (error != std::errc() || last != end || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

std::optional<std::string> executableBundle(pid_t pid) {
    const std::optional<std::string> executable = executablePath(pid);
    return executable ? enclosingBundle(*executable) : std::nullopt;
}

// The parent follows the state, after the last ")", since the command name may hold any text.
std::optional<pid_t> parentPid(pid_t pid) {
    std::ifstream file(procPath(pid, "stat"));
    std::stringstream contents;
    contents << file.rdbuf();
    const std::string stat = contents.str();
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (!(fields >> state >> parent)) {
        return std::nullopt;
    }
    return parent;
}

} // namespace

std::optional<std::string> executablePath(pid_t pid) {
    char buffer[PATH_MAX];
    const ssize_t length = readlink(procPath(pid, "exe").c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof buffer) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::vector<pid_t> processIds() {
    std::vector<pid_t> pids;
    const auto close = [](DIR* folder) { closedir(folder); };
    const std::unique_ptr<DIR, decltype(close)> proc(opendir("/proc"), close);
    if (!proc) {
        return pids;
    }
    while (const dirent* entry = readdir(proc.get())) {
        if (const std::optional<pid_t> pid = numericName(entry->d_name)) {
            pids.push_back(*pid);
        }
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::optional<RunningApp> runningApplication(pid_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    const std::optional<std::string> bundle = executableBundle(pid);
    if (!bundle) {
        return std::nullopt;
    }
    const std::optional<pid_t> parent = parentPid(pid);
    if (parent && *parent > 0 && executableBundle(*parent) == bundle) {
        return std::nullopt;
    }
    std::optional<std::string> identifier = bundleIdentifier(*bundle);
    if (!identifier) {
        return std::nullopt;
    }
    return RunningApp{pid, *bundle, std::move(*identifier)};
}

std::optional<RunningApp> owningApplication(pid_t pid) {
    // Helpers rarely nest; the bound only guards against a cycle read from a changing /proc.
    constexpr int maximumDepth = 64;
    for (int depth = 0; depth < maximumDepth && pid > 0; ++depth) {
        if (std::optional<RunningApp> app = runningApplication(pid)) {
            return app;
        }
        const std::optional<pid_t> parent = executableBundle(pid) ? parentPid(pid) : std::nullopt;
        if (!parent) {
            return std::nullopt;
        }
        pid = *parent;
    }
    return std::nullopt;
}

std::vector<RunningApp> runningApplications() {
    std::vector<RunningApp> apps;
    for (const pid_t pid : processIds()) {
        if (std::optional<RunningApp> app = runningApplication(pid)) {
            apps.push_back(std::move(*app));
        }
    }
    return apps;
}

} // namespace tarnwick
