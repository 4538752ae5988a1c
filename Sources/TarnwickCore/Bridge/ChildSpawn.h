#pragma once

#include "TarnwickCore/Bridge/Bridge.h"
#include "TarnwickCore/Bridge/ChildEnvironment.h"
#include "TarnwickCore/Bridge/UniqueFd.h"

#include <sys/types.h>

namespace tarnwick {

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// The three pipes of one child, and the stop signal of its two drains.
struct ChildPipes {
    Pipe in;
    Pipe out;
    Pipe err;
    UniqueFd drainStop;
};

// Standard output gets a pipe of 1 MiB where the system allows it. Throws
// BridgeError::failed("pipe: <errno>") when a descriptor cannot be made; those
// already made are closed.
ChildPipes makePipes();

// Starts `arguments[0]` (no search path) in a process group of its own, with default
// signal handling, an empty signal mask, the pipes on descriptors 0, 1 and 2 and no other
// descriptor. The child's ends are closed here whatever the outcome; a failed spawn throws
// BridgeError::failed with the system's message.
// With `program` (an open file), that very file is started instead, whatever lies at the
// path now, and the child also holds it as descriptor 3: the interpreter of a `#!` script
// reads the script through it.
pid_t startProcess(const QStringList& arguments, const ChildEnvironment& env, ChildPipes& pipes,
                   int program = -1);

} // namespace tarnwick
