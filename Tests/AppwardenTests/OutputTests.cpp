#include "Output.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(Output, KeysAreSortedAndValuesTyped) {
    const JsonObject ready = {{"windows", std::int64_t{2}},
                              {"state", std::string("ready")},
                              {"pid", std::int64_t{-5}},
                              {"inputIdleSeconds", std::int64_t{0}},
                              {"hidden", false},
                              {"bundleId", std::string("org.example.a")},
                              {"active", true}};
    EXPECT_EQ(jsonText(ready), R"({"active":true,"bundleId":"org.example.a","hidden":false,)"
                               R"("inputIdleSeconds":0,"pid":-5,"state":"ready","windows":2})");
    EXPECT_EQ(jsonText({}), "{}");
}

TEST(Output, TextsAreEscapedAndAlwaysValidUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", R"("plain")"},
        {"quote\"back\\slash/", R"("quote\"back\\slash/")"},
        {"line\nfeed\rtab\t", R"("line\nfeed\rtab\t")"},
        {std::string("nul\0bell\x07\x1f", 10), R"("nul\u0000bell\u0007\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"bad\xff", "\"bad\xef\xbf\xbd\""},
        {"cut\xe2\x82", "\"cut\xef\xbf\xbd\xef\xbf\xbd\""},
        {"overlong\xc0\xaf", "\"overlong\xef\xbf\xbd\xef\xbf\xbd\""},
        {"surrogate\xed\xa0\x80", "\"surrogate\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"beyond\xf4\x90\x80\x80", "\"beyond\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(jsonText({{"k", text}}), "{\"k\":" + expected + "}") << text;
    }
}

} // namespace
} // namespace tarnwick
