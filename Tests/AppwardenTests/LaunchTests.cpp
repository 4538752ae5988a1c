#include "Launch.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tarnwick {
namespace {

class Lines {
public:
    LinePrinter printer() {
        return [this](const JsonObject& line) {
            const std::lock_guard lock(mutex_);
            lines_.push_back(jsonText(line));
        };
    }
    std::vector<std::string> taken() {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

const JsonObject accepted = {{"state", std::string("accepted_by_os")}};
const std::string acceptedText = R"({"state":"accepted_by_os"})";
const std::string unknownText = R"({"state":"delivery_unknown"})";

TEST(Launch, CompletionBeforeTheDeadlinePrintsItsLineAndSucceeds) {
    Lines lines;
    std::thread completion;
    const int status = awaitLaunch(
        [&](LaunchCompletion complete) { completion = std::thread([=] { complete(accepted); }); },
        std::chrono::steady_clock::now() + std::chrono::hours(1), lines.printer());
    completion.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines.taken(), std::vector<std::string>{acceptedText});
}

TEST(Launch, ExpiredWaitPrintsDeliveryUnknownAndALateCompletionNothing) {
    Lines lines;
    LaunchCompletion late;
    const int status = awaitLaunch([&](LaunchCompletion complete) { late = complete; },
                                   std::chrono::steady_clock::now(), lines.printer());
    late(accepted);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(lines.taken(), std::vector<std::string>{unknownText});
}

TEST(Launch, ACompletionRacingTheDeadlineStillLeavesExactlyOneLine) {
    for (int round = 0; round < 200; ++round) {
        Lines lines;
        std::thread completion;
        const int status = awaitLaunch(
            [&](LaunchCompletion complete) {
                completion = std::thread([=] { complete(accepted); });
            },
            std::chrono::steady_clock::now(), lines.printer());
        completion.join();
        const std::vector<std::string> printed = lines.taken();
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed.front(), status == 0 ? acceptedText : unknownText);
    }
}

} // namespace
} // namespace tarnwick
