#pragma once

#include <chrono>

namespace tarnwick {

class Child;

// The engine processes that calls have started and not yet reaped, so that the application
// ends them all as it quits: a call's worker does not outlive the application, and without
// this its engine process would run on alone.
namespace RunningChildren {

// Records a started child; false once the application is quitting, when it is to end at once.
bool add(Child& child);
// The child has exited and is about to be reaped.
void remove(Child& child);
// Cancels every running call, which ends its whole process group, and every call that starts
// from now on; returns once each child has been reaped, or after `most`, when the groups left
// are killed. False when some were still running then.
bool endAll(std::chrono::milliseconds most);

} // namespace RunningChildren

} // namespace tarnwick
