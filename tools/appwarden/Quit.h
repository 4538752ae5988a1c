#pragma once

#include "CommandLine.h"

namespace tarnwick {

// quit <path> <pid>: asks a matching application to end; gives the exit status.
int quit(const Command& command);

} // namespace tarnwick
