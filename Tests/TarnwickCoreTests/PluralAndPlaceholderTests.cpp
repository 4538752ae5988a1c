#include "TarnwickCore/Text/Localization.h"

#include <gtest/gtest.h>

#include <limits>

namespace Localization = tarnwick::Localization;
using tarnwick::PlaceholderValues;

TEST(Localization, PluralCategories) {
    struct Case {
        qint64 count;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {1, "ru", "one"},
        {21, "ru", "one"},
        {101, "ru", "one"},
        {11, "ru", "many"},
        {111, "ru", "many"},
        {2, "ru", "few"},
        {22, "ru", "few"},
        {24, "ru", "few"},
        {12, "ru", "many"},
        {14, "ru", "many"},
        {112, "ru", "many"},
        {5, "ru", "many"},
        {25, "ru", "many"},
        {0, "ru", "many"},
        {-2, "ru", "few"},
        {-21, "ru", "one"},
        {1, "en", "one"},
        {-1, "en", "one"},
        {0, "en", "other"},
        {2, "en", "other"},
        {21, "en", "other"},
        {1, "de", "one"},
        {2, "RU", "other"},
        {std::numeric_limits<qint64>::min(), "ru", "many"},
        {std::numeric_limits<qint64>::min(), "en", "other"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Localization::pluralCategory(c.count, QString::fromUtf8(c.language)),
                  QString::fromUtf8(c.expected))
            << c.count << " " << c.language;
    }
}

TEST(Localization, FillReplacesOnlyValidNamesThatHaveValues) {
    const PlaceholderValues values{
        {QStringLiteral("limit"), QStringLiteral("6000")},
        {QStringLiteral("Name"), QStringLiteral("capital")},
        {QStringLiteral("two words"), QStringLiteral("spaced")},
        {QStringLiteral(""), QStringLiteral("empty")},
        {QStringLiteral("{limit"), QStringLiteral("braced")},
        {QStringLiteral("nested"), QStringLiteral("{limit} inside")},
        {QStringLiteral("x_1Y"), QStringLiteral("ok")},
    };
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"A question must be 1 to {limit} characters.", "A question must be 1 to 6000 characters."},
        {"{limit}{limit}", "60006000"},
        {"{x_1Y}", "ok"},
        {"{Name} stays", "{Name} stays"},
        {"{two words} stays", "{two words} stays"},
        {"{} stays", "{} stays"},
        {"{missing} stays", "{missing} stays"},
        {"{{limit}}", "{{limit}}"},
        {"before {limit and after", "before {limit and after"},
        {"{limit} then {unclosed", "6000 then {unclosed"},
        {"{nested}", "{limit} inside"},
        {"no braces } here", "no braces } here"},
        {"} {limit}", "} 6000"},
        {"{ {limit}", "{ 6000"},
        {"{a {limit} {b{limit}", "{a 6000 {b6000"},
        {"{{ {limit}}", "{{ 6000}"},
        {"{a{{limit}}", "{a{{limit}}"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Localization::fill(QString::fromUtf8(c.text), values),
                  QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(Localization, FillWithoutValuesReturnsTheTextUnchanged) {
    const QString text = QStringLiteral("{limit} and {{x}} and {");
    EXPECT_EQ(Localization::fill(text, {}), text);
}

TEST(Localization, PlaceholderNamesAreDistinctInOrder) {
    EXPECT_EQ(Localization::placeholders(QStringLiteral("{b} {a} {b} {Cap} {} {c_2} {{a}}")),
              (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c_2")}));
    EXPECT_TRUE(Localization::placeholders(QStringLiteral("no placeholders")).isEmpty());
}
