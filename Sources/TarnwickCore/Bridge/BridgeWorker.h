#pragma once

#include <QByteArray>
#include <QObject>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace tarnwick {

// Awaited by a coroutine: runs `work` on a thread of the bridge's persistent pool and
// resumes the coroutine on its own thread through one posted event once the work is done.
class BridgeWorker final {
public:
    explicit BridgeWorker(std::function<QByteArray()> work);

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting);
    // The work's bytes, or its exception rethrown.
    QByteArray await_resume();

private:
    struct State {
        std::function<QByteArray()> work;
        QByteArray bytes;
        std::exception_ptr error;
        // Lives on the awaiting coroutine's thread, where the resuming event goes.
        QObject resumer;
    };
    // Shared by the copies that the coroutine machinery may make of this awaiter.
    std::shared_ptr<State> state_;
};

} // namespace tarnwick
