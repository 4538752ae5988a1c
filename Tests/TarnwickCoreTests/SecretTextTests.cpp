#include "TarnwickCore/Secrets/SecretText.h"

#include <gtest/gtest.h>

namespace SecretValue = tarnwick::SecretValue;
namespace Phrase = tarnwick::Phrase;
using Problem = SecretValue::Problem;

TEST(SecretValue, Problems) {
    struct Case {
        const char* what;
        QString value;
        std::optional<Problem> expected;
    };
    const Case cases[] = {
        {"empty", QString(), Problem::empty},
        {"spaces and tabs", QStringLiteral(" \t \u00A0\u3000"), Problem::empty},
        {"one word", QStringLiteral("sk-123"), std::nullopt},
        {"inner spaces", QStringLiteral("sk 1 2"), std::nullopt},
        {"single line break", QStringLiteral("\n"), std::nullopt},
        {"only line breaks", QStringLiteral("\r\n\u2028"), std::nullopt},
        {"words joined by CR LF", QStringLiteral("sk\r\n123"), Problem::lineBreak},
        {"words joined by U+2028", QStringLiteral("sk\u2028123"), Problem::lineBreak},
        {"words joined by NEL", QStringLiteral("sk\u0085123"), Problem::lineBreak},
        {"outer spaces and trailing break", QStringLiteral("  sk-123 \n"), std::nullopt},
        {"break then spaces at the end", QStringLiteral("sk-123\n  "), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretValue::problem(c.value), c.expected) << c.what;
}

TEST(Phrase, Normalized) {
    // A family of four joined by zero-width joiners: seven code points, one character.
    const QString family =
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // A flag: two regional indicators, one character.
    const QString flag = QStringLiteral("\U0001F1FA\U0001F1E6");
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    const QString star = QStringLiteral("\u2B50");
    struct Case {
        const char* what;
        QString phrase;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"two letters in spaces", QStringLiteral("  ab  "), std::nullopt},
        {"three letters in spaces", QStringLiteral(" \tabc\n "), QStringLiteral("abc")},
        {"64 characters", QString(64, u'x'), QString(64, u'x')},
        {"65 characters", QString(65, u'x'), std::nullopt},
        {"two lines", QStringLiteral("blue\nsky"), std::nullopt},
        {"two lines by CR LF", QStringLiteral("blue\r\nsky"), std::nullopt},
        {"inner spaces kept", QStringLiteral(" blue  sky "), QStringLiteral("blue  sky")},
        {"three emoji", flag + family + thumb, flag + family + thumb},
        {"two emoji", flag + family, std::nullopt},
        {"flag after a bare pictograph", star + flag, std::nullopt},
        {"two flags after a bare pictograph", star + flag + flag, star + flag + flag},
        {"combining marks count once", QStringLiteral("e\u0301e\u0301"), std::nullopt},
        {"64 emoji", family.repeated(64), family.repeated(64)},
        {"65 emoji", family.repeated(65), std::nullopt},
        {"only white space", QStringLiteral(" \r\n\u2029 "), std::nullopt},
        {"a pictograph with a spacing mark is one character", QStringLiteral("\U0001F44D\u093F"),
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Phrase::normalized(c.phrase), c.expected) << c.what;
}
