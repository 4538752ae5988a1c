#include "TarnwickCore/Upkeep/AppUpdate.h"

#include <gtest/gtest.h>

namespace IdleRestart = tarnwick::IdleRestart;
namespace UpdatePrompt = tarnwick::UpdatePrompt;

namespace {

std::optional<QString> version(const char* s) {
    if (!s)
        return std::nullopt;
    return QString::fromUtf8(s);
}

} // namespace

TEST(UpdatePrompt, AsksOncePerStagedVersionWhileAWindowIsShown) {
    const struct {
        const char* staged;
        const char* prompted;
        bool windowOnScreen;
        bool expected;
    } cases[] = {
        {"2.0.0", nullptr, true, true},   {"2.0.0", "1.9.0", true, true},
        {"2.0.0", "02.0.0", true, true},  {"2.0.0", "2.0.0", true, false},
        {"2.0.0", nullptr, false, false}, {"2.0", nullptr, true, false},
        {nullptr, nullptr, true, false},  {"", "1.0.0", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            UpdatePrompt::shouldPrompt(version(c.staged), version(c.prompted), c.windowOnScreen),
            c.expected)
            << (c.staged ? c.staged : "-") << " " << (c.prompted ? c.prompted : "-") << " "
            << c.windowOnScreen;
}

TEST(IdleRestart, NeedsAStagedUpdateAndHalfAnHourOfIdleness) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds); };
    IdleRestart::Observation idle{true, false, false, false, ago(1800), ago(1800)};

    const struct {
        const char* name;
        void (*change)(IdleRestart::Observation&);
        bool expected;
    } cases[] = {
        {"idle for exactly the limit", [](IdleRestart::Observation&) {}, true},
        {"nothing staged", [](IdleRestart::Observation& o) { o.staged = false; }, false},
        {"window on screen", [](IdleRestart::Observation& o) { o.windowOnScreen = true; }, false},
        {"active", [](IdleRestart::Observation& o) { o.active = true; }, false},
        {"work in flight", [](IdleRestart::Observation& o) { o.workInFlight = true; }, false},
        {"input a second too recent",
         [](IdleRestart::Observation& o) { o.lastInput = o.lastInput.addSecs(1); }, false},
        {"seen a second too recently",
         [](IdleRestart::Observation& o) { o.lastSeen = o.lastSeen.addSecs(1); }, false},
        {"no last input", [](IdleRestart::Observation& o) { o.lastInput = QDateTime(); }, false},
        {"no last seen", [](IdleRestart::Observation& o) { o.lastSeen = QDateTime(); }, false},
    };
    for (const auto& c : cases) {
        IdleRestart::Observation observation = idle;
        c.change(observation);
        EXPECT_EQ(IdleRestart::shouldRestart(observation, now), c.expected) << c.name;
    }
    EXPECT_FALSE(IdleRestart::shouldRestart(idle, QDateTime()));
}
