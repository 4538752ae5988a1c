#pragma once

class QThreadPool;

namespace tarnwick {

// The worker threads that render long texts: a pool of their own, so that such work never waits
// behind other work or holds threads that other work needs.
QThreadPool& textPool();
// The worker threads that write what a copy of a long text gives another program that asks:
// apart from the renders too, so that a copy never waits behind them.
QThreadPool& copyPool();

} // namespace tarnwick
