#pragma once

#include "Output.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tarnwick {

// Starts the executable in a new session, from "/", with its standard streams on /dev/null
// and no other descriptors, passing "--background" when asked. Gives the process once its program
// runs.
std::optional<pid_t> spawnDetached(const std::string& executable, bool background);

// Hands the launch's one outcome line to the printer. May be called on any thread.
using LaunchCompletion = std::function<void(const JsonObject& line)>;

// Starts the launch and waits for its completion until the deadline, when it prints
// delivery_unknown instead. Exactly one line is printed whichever comes first. Gives the
// exit status: 0 when the completion's line was printed, 2 when the wait ran out.
int awaitLaunch(const std::function<void(LaunchCompletion)>& start,
                std::chrono::steady_clock::time_point deadline, const LinePrinter& print);

} // namespace tarnwick
