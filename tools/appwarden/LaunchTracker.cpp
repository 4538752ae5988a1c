#include "LaunchTracker.h"

#include <limits>

namespace tarnwick {
namespace {

// A launcher forks and then replaces its program, often through a chain of wrappers, soon
// after it starts; such processes are looked at on every scan for this long.
constexpr std::chrono::seconds recentAge(2);

// Every other process is looked at on one scan in this many.
constexpr unsigned settledRound = 10;

} // namespace

std::vector<LifeEvent> LaunchTracker::scan(Clock::time_point now) {
    const std::vector<pid_t> pids = processIds();
    std::vector<LifeEvent> events;
    Entries entries;
    entries.reserve(pids.size());
    // What already runs at the first scan counts as settled.
    const Clock::time_point seen = primed_ ? now : now - recentAge;
    auto known = entries_.begin();
    for (const pid_t pid : pids) {
        known = endBefore(known, pid, events);
        if (known != entries_.end() && known->pid == pid) {
            entries.push_back(std::move(*known++));
            if (due(entries.back(), now)) {
                look(entries.back(), now, events);
            }
        } else {
            entries.push_back({pid, executablePath(pid), std::nullopt, seen});
            update(entries.back(), runningApplication(pid), events);
        }
    }
    endBefore(known, std::numeric_limits<pid_t>::max(), events);
    entries_ = std::move(entries);
    ++scans_;
    primed_ = true;
    return events;
}

// The processes known from the last scan that are no longer listed have ended.
LaunchTracker::Entries::iterator LaunchTracker::endBefore(Entries::iterator known, pid_t pid,
                                                          std::vector<LifeEvent>& events) {
    for (; known != entries_.end() && known->pid < pid; ++known) {
        update(*known, std::nullopt, events);
    }
    return known;
}

bool LaunchTracker::due(const Entry& entry, Clock::time_point now) const {
    return entry.app || now - entry.changed < recentAge ||
           static_cast<unsigned>(entry.pid) % settledRound == scans_ % settledRound;
}

// The executable is read before the examination, so that a program replaced in between is
// examined again at the next look.
void LaunchTracker::look(Entry& entry, Clock::time_point now, std::vector<LifeEvent>& events) {
    std::optional<std::string> executable = executablePath(entry.pid);
    if (executable == entry.executable) {
        return;
    }
    entry.executable = std::move(executable);
    entry.changed = now;
    update(entry, runningApplication(entry.pid), events);
}

// A process that replaced one application's program with another's ends the first and
// launches the second.
void LaunchTracker::update(Entry& entry, std::optional<RunningApp> app,
                           std::vector<LifeEvent>& events) const {
    if (entry.app == app) {
        return;
    }
    if (entry.app) {
        events.push_back({"terminated", *entry.app});
    }
    if (app && primed_) {
        events.push_back({"launched", *app});
    }
    entry.app = std::move(app);
}

} // namespace tarnwick
