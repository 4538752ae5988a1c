#include "TarnwickApp/Shell/QuitDeadline.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace tarnwick {
namespace {

// A worker of the shared pool that waits for an answer that never comes, as a keyring call
// behind an unanswered unlock prompt does.
void startStuckWorker() {
    QThreadPool::globalInstance()->start([] {
        static std::mutex lock;
        static std::condition_variable never;
        std::unique_lock guard(lock);
        never.wait(guard, [] { return false; });
    });
}

// The application object's end waits for every worker of the shared pool, as here; after the
// quit step that wait is bounded.
TEST(ShellQuitDeadline, EndsTheProcessWhileAWorkerStillWaits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            startStuckWorker();
            QuitDeadline::arm(7, std::chrono::milliseconds(100));
            QThreadPool::globalInstance()->waitForDone();
            std::exit(0);
        },
        testing::ExitedWithCode(7), "");
}

} // namespace
} // namespace tarnwick
