#include "TarnwickApp/Shell/DashboardReopen.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Seen = DashboardReopen::Seen;
using Case = DashboardReopen::Case;

Seen window(const char* id, bool visible, bool miniaturized = false) {
    return {id ? std::optional<QString>(QString::fromUtf8(id)) : std::nullopt, visible,
            miniaturized};
}

struct DecideCase {
    const char* name;
    QList<Seen> windows;
    Case expected;
};

TEST(DashboardReopenDecide, Table) {
    const QList<DecideCase> cases = {
        {"no windows", {}, Case::open},
        {"only other windows", {window("assistant", true), window(nullptr, true)}, Case::open},
        {"visible dashboard", {window("dashboard", true)}, Case::nothing},
        {"hidden dashboard", {window("dashboard", false)}, Case::open},
        {"minimized dashboard", {window("dashboard", false, true)}, Case::restore},
        {"one visible, one minimized",
         {window("dashboard-2", false, true), window("dashboard", true)},
         Case::nothing},
        {"numbered dashboard minimized", {window("dashboard-2", false, true)}, Case::restore},
        {"numbered dashboard visible", {window("dashboard-7", true)}, Case::nothing},
        {"dashboard followed by a letter", {window("dashboardX", true)}, Case::open},
        {"dashboard followed by a letter, minimized",
         {window("dashboardX", false, true)},
         Case::open},
        {"minimized assistant", {window("assistant", false, true)}, Case::open},
        {"no identifier, minimized", {window(nullptr, false, true)}, Case::open},
    };
    for (const DecideCase& c : cases)
        EXPECT_EQ(DashboardReopen::decide(c.windows), c.expected) << c.name;
}

struct HoldCase {
    const char* name;
    bool on;
    Seen window;
    bool hides;
};

TEST(BackgroundHoldHides, Table) {
    const QList<HoldCase> cases = {
        {"dashboard", true, window("dashboard", true), true},
        {"numbered dashboard", true, window("dashboard-2", true), true},
        {"dashboard followed by a letter", true, window("dashboardX", true), false},
        {"assistant", true, window("assistant", true), true},
        {"numbered assistant", true, window("assistant-3", true), true},
        {"pairing", true, window("pairing", true), false},
        {"secret", true, window("secret", true), false},
        {"settings", true, window("settings", true), false},
        {"no identifier", true, window(nullptr, true), false},
        {"not visible", true, window("dashboard", false), false},
        {"minimized and shown", true, window("assistant", true, true), true},
        {"hold off", false, window("dashboard", true), false},
    };
    for (const HoldCase& c : cases)
        EXPECT_EQ(BackgroundHold{c.on}.hides(c.window), c.hides) << c.name;
}

} // namespace
} // namespace tarnwick
