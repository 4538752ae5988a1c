#pragma once

#include "Processes.h"

#include <chrono>
#include <map>
#include <vector>

namespace tarnwick {

struct LifeEvent {
    const char* word = "";
    RunningApp app;
};

// Finds launches and terminations of running applications by comparing successive views
// of /proc. Only processes not seen before, and those still young enough to be between
// fork and exec, have their executable read, so an idle system costs one directory read.
class LaunchTracker final {
public:
    using Clock = std::chrono::steady_clock;

    // The first scan only learns what already runs and reports nothing.
    std::vector<LifeEvent> scan(Clock::time_point now);

private:
    struct Entry {
        std::optional<RunningApp> app;
        Clock::time_point firstSeen;
    };

    std::map<pid_t, Entry> entries_;
    bool primed_ = false;
};

} // namespace tarnwick
