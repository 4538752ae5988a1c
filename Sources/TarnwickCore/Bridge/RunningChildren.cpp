#include "TarnwickCore/Bridge/RunningChildren.h"

#include "TarnwickCore/Bridge/Child.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace tarnwick::RunningChildren {
namespace {

struct Registry {
    std::mutex lock;
    std::condition_variable emptied;
    std::set<Child*> running;
    bool ending = false;
};

Registry& registry() {
    static Registry shared;
    return shared;
}

} // namespace

bool add(Child& child) {
    Registry& all = registry();
    const std::lock_guard guard(all.lock);
    if (all.ending)
        return false;
    all.running.insert(&child);
    return true;
}

void remove(Child& child) {
    Registry& all = registry();
    const std::lock_guard guard(all.lock);
    if (all.running.erase(&child) > 0 && all.running.empty())
        all.emptied.notify_all();
}

bool endAll(std::chrono::milliseconds most) {
    Registry& all = registry();
    std::unique_lock guard(all.lock);
    all.ending = true;
    // A child takes its own lock to leave the registry only after this one is free again.
    for (Child* child : all.running)
        child->cancel();
    if (all.emptied.wait_for(guard, most, [&all] { return all.running.empty(); }))
        return true;
    // A worker that has not reaped its child by now is stuck; the child is not reaped, so its
    // id still names its group.
    for (Child* child : all.running)
        child->kill();
    return false;
}

} // namespace tarnwick::RunningChildren
