#pragma once

namespace tarnwick {

// watch: prints launches, activations and terminations until standard input ends.
[[noreturn]] void watch();

} // namespace tarnwick
