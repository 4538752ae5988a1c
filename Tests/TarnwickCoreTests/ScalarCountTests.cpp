#include "TarnwickCore/Text/ScalarCount.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

using tarnwick::scalarCount;

TEST(ScalarCount, CountsScalarsNotUnits) {
    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDC4D));
    struct Case {
        const char* what;
        QString text;
        qsizetype expected;
    };
    const Case cases[] = {
        {"empty", QString(), 0},
        {"basic plane", QStringLiteral("aé\u0416"), 3},
        {"a pair is one", QStringLiteral("\U0001F44Da"), 2},
        {"a lone high surrogate is one", high + u'a', 2},
        {"a lone low surrogate is one", low + high, 2},
        {"a high surrogate at the end", u'a' + high, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scalarCount(c.text), c.expected) << c.what;
        EXPECT_EQ(scalarCount(c.text), c.text.toUcs4().size()) << c.what;
    }
}
