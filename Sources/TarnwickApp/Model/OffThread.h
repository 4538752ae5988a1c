#pragma once

#include <QObject>
#include <QThreadPool>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// Awaited by a coroutine: runs `work` on the global thread pool and resumes the coroutine on
// its own thread through one posted event once the work is done. A watched future posts one
// event for each change of its state, and each wakes the waiting thread.
template <typename Result> class OffThread final {
public:
    explicit OffThread(std::function<Result()> work) : state_(std::make_shared<State>()) {
        state_->work = std::move(work);
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        // The suspended coroutine holds the state until it resumes, and nothing on the pool
        // touches it after the resuming event is posted.
        State* state = state_.get();
        QThreadPool::globalInstance()->start([state, awaiting] {
            try {
                state->result.emplace(state->work());
            } catch (...) {
                state->error = std::current_exception();
            }
            // What the work holds is released here, off the awaiting thread.
            state->work = nullptr;
            QMetaObject::invokeMethod(
                &state->resumer, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
        });
    }
    // The work's result, or its exception rethrown.
    Result await_resume() {
        if (state_->error)
            std::rethrow_exception(state_->error);
        return std::move(*state_->result);
    }

private:
    struct State {
        std::function<Result()> work;
        std::optional<Result> result;
        std::exception_ptr error;
        // Lives on the awaiting coroutine's thread, where the resuming event goes.
        QObject resumer;
    };
    // Shared by the copies that the coroutine machinery may make of this awaiter.
    std::shared_ptr<State> state_;
};

} // namespace tarnwick
