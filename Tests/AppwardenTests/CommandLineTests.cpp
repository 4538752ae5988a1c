#include "CommandLine.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Kind = Command::Kind;

struct FormCase {
    std::vector<std::string> args;
    Command expected;
};

TEST(CommandLine, FormsAreTestedInOrderAndExactly) {
    const std::vector<FormCase> cases = {
        {{"appwarden", "--version"}, {Kind::version, {}, false, {}}},
        {{"appwarden", "watch"}, {Kind::watch, {}, false, {}}},
        {{"appwarden", "status", "/Applications/A.app"},
         {Kind::status, "/Applications/A.app", false, {}}},
        {{"appwarden", "open", "/Applications/A.app"},
         {Kind::open, "/Applications/A.app", false, {}}},
        {{"appwarden", "open", "/Applications/A.app", "--background"},
         {Kind::open, "/Applications/A.app", true, {}}},
        {{"appwarden", "quit", "/Applications/A.app", "12"},
         {Kind::quit, "/Applications/A.app", false, "12"}},
        {{"appwarden", "quit", "--version", "watch"}, {Kind::quit, "--version", false, "watch"}},
        {{}, {}},
        {{"appwarden"}, {}},
        {{"appwarden", "status"}, {}},
        {{"appwarden", "status", "/a", "/b"}, {}},
        {{"appwarden", "--version", "x"}, {}},
        {{"appwarden", "watch", "x"}, {}},
        {{"appwarden", "open", "/a", "--Background"}, {}},
        {{"appwarden", "open", "/a", "--background", "x"}, {}},
        {{"appwarden", "quit", "/a"}, {}},
        {{"appwarden", "Status", "/a"}, {}},
        {{"appwarden", "--version", "/a"}, {}},
        {{"appwarden", "status", "/a", "--background"}, {}},
    };
    for (const FormCase& form : cases) {
        EXPECT_EQ(parseCommandLine(form.args), form.expected)
            << ::testing::PrintToString(form.args);
    }
}

TEST(CommandLine, ProcessIdentifiersAreSigned32BitDecimals) {
    const std::vector<std::pair<std::string, std::optional<pid_t>>> cases = {
        {"1", 1},
        {"+42", 42},
        {"-7", -7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"12ab", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"+-1", std::nullopt},
        {"0x10", std::nullopt},
        {"\xd9\xa3", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parsePid(text), expected) << text;
    }
}

} // namespace
} // namespace tarnwick
