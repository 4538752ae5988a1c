#include "TarnwickCore/Text/Graphemes.h"

#include <gtest/gtest.h>

using tarnwick::graphemes;

TEST(Graphemes, Split) {
    const QString ua = QStringLiteral("\U0001F1FA\U0001F1E6");
    const QString de = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString lone = QStringLiteral("\U0001F1EB");
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    const QString star = QStringLiteral("\u2B50");
    const QString family =
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    struct Case {
        const char* what;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"empty", QString(), {}},
        {"letters", QStringLiteral("ab"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"CR LF is one",
         QStringLiteral("a\r\nb"),
         {QStringLiteral("a"), QStringLiteral("\r\n"), QStringLiteral("b")}},
        {"joined family", family + u'a', {family, QStringLiteral("a")}},
        {"flags in a row", ua + de, {ua, de}},
        {"flags after a letter", u'a' + ua + de, {QStringLiteral("a"), ua, de}},
        {"flag after a pictograph", thumb + ua, {thumb, ua}},
        {"flag after a bare pictograph", star + ua, {star, ua}},
        {"flags after a bare pictograph", star + ua + de, {star, ua, de}},
        {"flags after a pictograph", thumb + ua + de, {thumb, ua, de}},
        {"odd indicator left alone", thumb + ua + lone, {thumb, ua, lone}},
        {"new run after a pictograph", ua + family + de, {ua, family, de}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(graphemes(c.text), c.expected) << c.what;
}

// Qt 6.4's boundary finder splits a character outside the Basic Multilingual Plane that a
// spacing mark follows between its two UTF-16 units.
TEST(Graphemes, NeverSplitASurrogatePair) {
    const QString thumb = QStringLiteral("\U0001F44D");
    const QString sign = QStringLiteral("\u093F");
    const QString thumbWithSign = thumb + sign;
    struct Case {
        const char* what;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"pictograph and spacing mark", thumbWithSign, {thumbWithSign}},
        {"twice", thumbWithSign + thumbWithSign, {thumbWithSign, thumbWithSign}},
        {"after a letter", u'a' + thumbWithSign, {QStringLiteral("a"), thumbWithSign}},
    };
    for (const auto& c : cases) {
        const QStringList found = graphemes(c.text);
        EXPECT_EQ(found, c.expected) << c.what;
        for (const QString& character : found) {
            EXPECT_FALSE(character.front().isLowSurrogate()) << c.what;
            EXPECT_FALSE(character.back().isHighSurrogate()) << c.what;
        }
    }
}
