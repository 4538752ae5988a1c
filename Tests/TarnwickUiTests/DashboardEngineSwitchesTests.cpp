#include "TarnwickApp/Dashboard/EngineSwitches.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tarnwick {
namespace {

struct SwitchCase {
    const char* flags;
    const char* expected;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
    *out << '"' << c.flags << '"';
}

class EnabledFeatureTest : public testing::TestWithParam<SwitchCase> {};

// The feature joins the list the engine reads; the person's own switches and features stay.
TEST_P(EnabledFeatureTest, JoinsTheListTheEngineReads) {
    const SwitchCase& c = GetParam();
    EXPECT_EQ(withEnabledFeature(QByteArray(c.flags), QByteArrayLiteral("Quiet")),
              QByteArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    , EnabledFeatureTest,
    testing::Values(
        SwitchCase{"", "--enable-features=Quiet"},
        SwitchCase{"  --no-sandbox   ", "--no-sandbox --enable-features=Quiet"},
        SwitchCase{"--enable-features=A --no-sandbox", "--enable-features=A,Quiet --no-sandbox"},
        SwitchCase{"--enable-features=A --enable-features=B",
                   "--enable-features=A --enable-features=B,Quiet"},
        SwitchCase{"--enable-features=Quiet,A", "--enable-features=Quiet,A"},
        SwitchCase{"--enable-features=QuietMode", "--enable-features=QuietMode,Quiet"},
        SwitchCase{"--enable-features=", "--enable-features=Quiet"},
        SwitchCase{"--disable-features=A", "--disable-features=A --enable-features=Quiet"}));

class AddedSwitchTest : public testing::TestWithParam<SwitchCase> {};

// A switch is added once; the person's own switches stay as they were.
TEST_P(AddedSwitchTest, IsAddedOnce) {
    const SwitchCase& c = GetParam();
    EXPECT_EQ(withSwitch(QByteArray(c.flags), QByteArrayLiteral("--quiet")),
              QByteArray(c.expected));
}

INSTANTIATE_TEST_SUITE_P(, AddedSwitchTest,
                         testing::Values(SwitchCase{"", "--quiet"},
                                         SwitchCase{" --no-sandbox ", "--no-sandbox --quiet"},
                                         SwitchCase{"--quiet --no-sandbox", "--quiet --no-sandbox"},
                                         SwitchCase{"--quieter", "--quieter --quiet"}));

} // namespace
} // namespace tarnwick
