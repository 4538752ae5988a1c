#pragma once

class QThreadPool;

namespace tarnwick {

// The worker threads that render long texts and write the HTML of long copies: a pool of their
// own, so that such work never waits behind other work or holds threads that other work needs.
QThreadPool& textPool();

} // namespace tarnwick
