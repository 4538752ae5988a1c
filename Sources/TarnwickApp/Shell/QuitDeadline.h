#pragma once

#include <chrono>

namespace tarnwick {

// After the quit step the process must end even when a worker of the shared pool still waits
// for the keyring or a signature check: Qt's own teardown would wait for it without limit,
// while a restart script waits for this process to end before it installs an update.
namespace QuitDeadline {

// The time the orderly teardown gets before the process ends anyway.
inline constexpr std::chrono::milliseconds grace{2000};

// Ends the process with `code` once `grace` has passed, unless it ended sooner.
void arm(int code, std::chrono::milliseconds grace = QuitDeadline::grace);

} // namespace QuitDeadline

} // namespace tarnwick
