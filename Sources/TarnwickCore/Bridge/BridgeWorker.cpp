#include "TarnwickCore/Bridge/BridgeWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tarnwick {

namespace {

// The threads that run the calls. They stay once made, so that a call's spawn never runs on
// a thread just created, and the pool grows only when every thread is busy, so no call queues
// behind a long one. A thread counts as idle from the moment its work is done, before it
// hands the outcome over, so calls made one after another keep to one thread.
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
        jobs_.push_back(std::move(job));
        if (idle_ > 0) {
            --idle_;
            guard.unlock();
            wake_.notify_one();
            return;
        }
        guard.unlock();
        std::thread(&BridgePool::serve, this).detach();
    }

private:
    void serve() {
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [this] { return !jobs_.empty(); });
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            guard.unlock();
            job.work();
            guard.lock();
            ++idle_;
            guard.unlock();
            job.handOver();
            job = {};
            guard.lock();
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    int idle_ = 0;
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
