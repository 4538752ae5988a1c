#pragma once

#include "CommandLine.h"

namespace tarnwick {

// status <path> and open <path> [--background]: prints the outcome, gives the exit status.
int statusOrOpen(const Command& command);

} // namespace tarnwick
