#include "TarnwickCore/Bridge/BridgeWorker.h"

#include "TarnwickCore/Bridge/ChildSpawn.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <deque>
#include <mutex>
#include <thread>

namespace tarnwick {

namespace {

// The threads that run the calls. They stay once made, so that a call's spawn never runs on
// a thread just created, and the pool grows only when every thread is busy, so no call queues
// behind a long one. A thread counts as idle from the moment its work is done, before it
// hands the outcome over, so calls made one after another keep to one thread.
//
// An idle thread waits on a pipe, one byte per job: the wake-up of a pipe's reader tells the
// scheduler that the writer is about to wait, so the worker tends to start at once on the
// caller's processor, its caches warm, where a condition variable would wake it elsewhere.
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
        if (bell_.write.get() < 0) {
            // Without a pipe each job gets a thread of its own.
            std::thread([job = std::move(job)] {
                job.work();
                job.handOver();
            }).detach();
            return;
        }
        bool grow = false;
        {
            const std::lock_guard guard(lock_);
            jobs_.push_back(std::move(job));
            grow = idle_ == 0;
            if (!grow)
                --idle_;
        }
        if (grow)
            std::thread(&BridgePool::serve, this).detach();
        ring();
    }

private:
    BridgePool() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0)
            bell_ = {UniqueFd(fds[0]), UniqueFd(fds[1])};
    }

    void ring() {
        const char token = 1;
        while (::write(bell_.write.get(), &token, 1) < 0 && errno == EINTR) {
        }
    }

    void awaitBell() {
        char token = 0;
        while (::read(bell_.read.get(), &token, 1) < 0 && errno == EINTR) {
        }
    }

    void serve() {
        for (;;) {
            awaitBell();
            Job job;
            {
                const std::lock_guard guard(lock_);
                if (jobs_.empty())
                    continue;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job.work();
            {
                const std::lock_guard guard(lock_);
                ++idle_;
            }
            job.handOver();
        }
    }

    Pipe bell_;
    std::mutex lock_;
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
