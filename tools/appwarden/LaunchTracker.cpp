#include "LaunchTracker.h"

#include <algorithm>

namespace tarnwick {
namespace {

// A launcher forks and then replaces its program; until then the new process still runs
// its parent's executable, so it is looked at again for this long.
constexpr std::chrono::seconds youngAge(2);

} // namespace

std::vector<LifeEvent> LaunchTracker::scan(Clock::time_point now) {
    const std::vector<pid_t> pids = processIds();
    std::vector<LifeEvent> events;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        const bool listed = std::binary_search(pids.begin(), pids.end(), entry->first);
        std::optional<RunningApp>& app = entry->second.app;
        // An application that exited ends now, even while its parent has not reaped it yet.
        if (app && (!listed || hasEnded(entry->first))) {
            events.push_back({"terminated", *app});
            app.reset();
        }
        entry = listed ? std::next(entry) : entries_.erase(entry);
    }
    // What already runs at the first scan counts as settled.
    const Clock::time_point seen = primed_ ? now : now - youngAge;
    for (const pid_t pid : pids) {
        const auto [entry, added] = entries_.try_emplace(pid, Entry{std::nullopt, seen});
        const bool young = now - entry->second.firstSeen < youngAge;
        if (entry->second.app || (!added && !young)) {
            continue;
        }
        entry->second.app = runningApplication(pid);
        if (entry->second.app && primed_) {
            events.push_back({"launched", *entry->second.app});
        }
    }
    primed_ = true;
    return events;
}

} // namespace tarnwick
