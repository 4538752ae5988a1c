#pragma once

#include <qcoro/qcorotask.h>

namespace tarnwick {

// Starts a model operation and lets it run on by itself: a dropped task keeps its coroutine
// going until it ends, and the outcome reaches the screens through the model's properties.
inline void start(QCoro::Task<> task) {
    static_cast<void>(task);
}

} // namespace tarnwick
