#pragma once

#include "Processes.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

struct LifeEvent {
    const char* word = "";
    RunningApp app;
};

// Finds launches and terminations of running applications by comparing successive views
// of /proc. A process is examined when it shows up and whenever the program it runs changes
// (it replaced its program, or it exited and awaits reaping). Finding that change takes a look
// at the process's executable; applications and processes that started or changed program
// lately get one at every scan, all others at every tenth, so an idle scan costs one directory
// read and a tenth of the processes' executable links.
class LaunchTracker final {
public:
    using Clock = std::chrono::steady_clock;

    // The first scan only learns what already runs and reports nothing.
    std::vector<LifeEvent> scan(Clock::time_point now);

private:
    struct Entry {
        pid_t pid = 0;
        std::optional<std::string> executable;
        std::optional<RunningApp> app;
        Clock::time_point changed;
    };
    using Entries = std::vector<Entry>;

    Entries::iterator endBefore(Entries::iterator known, pid_t pid, std::vector<LifeEvent>& events);
    bool due(const Entry& entry, Clock::time_point now) const;
    void look(Entry& entry, Clock::time_point now, std::vector<LifeEvent>& events);
    void update(Entry& entry, std::optional<RunningApp> app, std::vector<LifeEvent>& events) const;

    // Ascending by process identifier, as processIds() gives them, so each scan is one merge.
    Entries entries_;
    unsigned scans_ = 0;
    bool primed_ = false;
};

} // namespace tarnwick
