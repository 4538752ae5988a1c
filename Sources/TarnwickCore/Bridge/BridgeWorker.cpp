#include "TarnwickCore/Bridge/BridgeWorker.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarnwick {

namespace {

// The threads that run the calls. They stay once made, so that a call's spawn never runs on
// a thread just created, and the pool grows only when every thread is busy, so no call queues
// behind a long one. A thread counts as idle from the moment its work is done, before it
// hands the outcome over, and a call goes to the thread idle last, so calls made one after
// another keep to one thread, the one still warm, and the others stay asleep.
class BridgePool final {
public:
    struct Job {
        std::function<void()> work;
        std::function<void()> handOver;
    };

    static BridgePool& shared() {
        // Never destroyed: at exit its threads may still wait for engines.
        static BridgePool* const pool = new BridgePool;
        return *pool;
    }

    void run(Job job) {
        std::unique_lock guard(lock_);
        if (!idle_.empty()) {
            Worker* worker = idle_.back();
            idle_.pop_back();
            worker->job = std::move(job);
            guard.unlock();
            worker->wake.notify_one();
            return;
        }
        guard.unlock();
        std::thread(&BridgePool::serve, this, std::move(job)).detach();
    }

private:
    // One thread's own wake-up, so that the pool chooses which thread wakes.
    struct Worker {
        std::condition_variable wake;
        std::optional<Job> job;
    };

    void serve(Job job) {
        Worker self;
        for (;;) {
            job.work();
            {
                const std::lock_guard guard(lock_);
                idle_.push_back(&self);
            }
            job.handOver();
            job = {};
            std::unique_lock guard(lock_);
            self.wake.wait(guard, [&self] { return self.job.has_value(); });
            job = std::move(*self.job);
            self.job.reset();
        }
    }

    std::mutex lock_;
    // The idle threads, the one idle last at the back.
    std::vector<Worker*> idle_;
};

} // namespace

BridgeWorker::BridgeWorker(std::function<QByteArray()> work) : state_(std::make_shared<State>()) {
    state_->work = std::move(work);
}

void BridgeWorker::await_suspend(std::coroutine_handle<> awaiting) {
    State* state = state_.get();
    // The suspended coroutine holds the state until it resumes, and nothing on the worker
    // touches it after the resuming event is posted: the state, its resumer included, always
    // ends on the awaiting thread.
    const auto work = [state] {
        try {
            state->bytes = state->work();
        } catch (...) {
            state->error = std::current_exception();
        }
    };
    const auto handOver = [state, awaiting] {
        QMetaObject::invokeMethod(
            &state->resumer, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
    };
    BridgePool::shared().run({work, handOver});
}

QByteArray BridgeWorker::await_resume() {
    if (state_->error)
        std::rethrow_exception(state_->error);
    return std::move(state_->bytes);
}

} // namespace tarnwick
