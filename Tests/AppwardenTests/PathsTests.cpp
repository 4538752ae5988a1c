#include "Bundle.h"
#include "Paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tarnwick {
namespace {

TEST(Paths, StandardizedPathsAreAbsoluteAndLexical) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Applications/A.app", "/Applications/A.app"},
        {"/Applications/A.app/", "/Applications/A.app"},
        {"/Applications/../Applications/./A.app", "/Applications/A.app"},
        {"/Applications/A.app/Contents/..", "/Applications/A.app"},
        {"//Applications///A.app", "/Applications/A.app"},
        {"/../../Applications/A.app", "/Applications/A.app"},
        {"/Applications/..", "/"},
        {"/", "/"},
        {"/Applications/a..b.app", "/Applications/a..b.app"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(standardizedPath(path), expected) << path;
    }
}

TEST(Paths, RelativePathsStartAtTheCurrentDirectory) {
    char* current = getcwd(nullptr, 0);
    ASSERT_NE(current, nullptr);
    const std::string folder(current);
    free(current);
    EXPECT_EQ(standardizedPath("A.app"), folder == "/" ? "/A.app" : folder + "/A.app");
    EXPECT_EQ(standardizedPath(""), folder);
}

TEST(Paths, ExtensionIsTheTextAfterTheLastDotOfTheName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Applications/A.app", "app"},     {"/Applications/A.APP", "APP"},
        {"/Applications/A.b.app", "app"},   {"/Applications/A", ""},
        {"/Applications/.app", ""},         {"/x.app/A", ""},
        {"/Applications/A.app.zip", "zip"}, {"/Applications/A.", ""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(pathExtension(path), expected) << path;
    }
}

TEST(Paths, EnclosingBundleIsTheNearestAppFolder) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/Applications/A.app/Contents/bin/a", "/Applications/A.app"},
        {"/Applications/A.app/Contents/bin/a (deleted)", "/Applications/A.app"},
        {"/Applications/A.app/Contents/Helpers/H.app/Contents/bin/h",
         "/Applications/A.app/Contents/Helpers/H.app"},
        {"/usr/bin/sleep", std::nullopt},
        {"/opt/x.app", std::nullopt},
        {"/opt/X.APP/Contents/bin/x", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(enclosingBundle(path), expected) << path;
    }
}

} // namespace
} // namespace tarnwick
