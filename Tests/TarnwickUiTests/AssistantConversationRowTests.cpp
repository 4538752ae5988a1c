#include "TarnwickApp/Assistant/ConversationRow.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// The leftmost and rightmost columns where a row draws anything on its background.
std::pair<int, int> inkColumns(const QString& title) {
    ConversationRow row(QStringLiteral("c1"), title);
    row.resize(260, row.heightForWidth(260));
    const QImage image = row.grab().toImage();
    const QRgb background = image.pixel(0, 0);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// A title reads in its own direction: a question mark at its end is drawn after its last word,
// to the left of a title that reads from right to left, which stands at the right edge, and to
// the right of one that reads from left to right.
TEST(ConversationRow, TheTitleReadsInItsOwnDirection) {
    struct Case {
        const char* name;
        QString title;
        bool rightToLeft;
    };
    const Case cases[] = {
        {"right to left", QStringLiteral("מה שלום הדיסק"), true},
        {"right to left with English", QStringLiteral("מה עם df -h"), true},
        {"left to right", QStringLiteral("Is the disk full"), false},
        {"left to right with Hebrew", QStringLiteral("Translate שלום"), false},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.name);
        const auto [left, right] = inkColumns(tested.title);
        const auto [askedLeft, askedRight] = inkColumns(tested.title + u'?');
        if (tested.rightToLeft) {
            EXPECT_LT(askedLeft, left);
            EXPECT_EQ(askedRight, right);
        } else {
            EXPECT_EQ(askedLeft, left);
            EXPECT_GT(askedRight, right);
        }
    }
}

} // namespace
} // namespace tarnwick
