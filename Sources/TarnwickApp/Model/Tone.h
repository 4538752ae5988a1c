#pragma once

namespace tarnwick {

// How a notice should feel; the shared look gives each tone its colours.
enum class Tone { positive, warning, negative, info, neutral };

} // namespace tarnwick
