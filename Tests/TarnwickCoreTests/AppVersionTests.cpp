#include "TarnwickCore/Upkeep/AppUpdate.h"

#include <gtest/gtest.h>

namespace AppVersion = tarnwick::AppVersion;

namespace {

QString text(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

TEST(AppVersion, Parse) {
    const struct {
        const char* text;
        std::optional<AppVersion::Parts> expected;
    } cases[] = {
        {"1.2.3", AppVersion::Parts{1, 2, 3}},
        {"1.02.3", AppVersion::Parts{1, 2, 3}},
        {"0.0.0", AppVersion::Parts{0, 0, 0}},
        {"9223372036854775807.0.0", AppVersion::Parts{9223372036854775807LL, 0, 0}},
        {"9223372036854775808.0.0", std::nullopt},
        {"1.2.99999999999999999999", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"1..3", std::nullopt},
        {".1.2", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"v1.2.3", std::nullopt},
        {"1.2.-3", std::nullopt},
        {"1.2.+3", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {"1.2.\u0663", std::nullopt}, // an Arabic-Indic three
        {"1.2.0x3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppVersion::parse(text(c.text)), c.expected) << c.text;
}

TEST(AppVersion, IsNewer) {
    const struct {
        const char* version;
        const char* than;
        bool newer;
    } cases[] = {
        {"1.10.0", "1.9.9", true}, {"2.0.0", "1.99.99", true}, {"1.2.4", "1.2.3", true},
        {"1.2.3", "1.2.3", false}, {"1.02.3", "1.2.3", false}, {"1.9.9", "1.10.0", false},
        {"2.0.0", "", false},      {"", "1.0.0", false},       {"2.0", "1.0.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppVersion::isNewer(text(c.version), text(c.than)), c.newer)
            << c.version << " than " << c.than;
}
