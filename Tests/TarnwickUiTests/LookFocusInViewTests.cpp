#include "TarnwickApp/Look/FocusInView.h"
#include "TarnwickApp/Text/ScrollReveal.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace tarnwick {
namespace {

enum class Side { below, above, right, left };

struct Outside {
    const char* name;
    Side side;
};

const Outside outside[] = {
    {"below", Side::below}, {"above", Side::above}, {"right", Side::right}, {"left", Side::left}};

// The room left between a rect revealed from outside the visible area and the edge it came in
// by, in whole pixels of the viewport.
int roomAfterReveal(Side side) {
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setFixedSize(2000, 2000);
    area.setWidget(content);
    area.resize(300, 200);
    area.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
    area.verticalScrollBar()->setValue(500);
    area.horizontalScrollBar()->setValue(500);
    const QSize view = area.viewport()->size();
    const QSize size(20, 20);
    QPoint at(600, 600);
    switch (side) {
    case Side::below:
        at.setY(500 + view.height() + 100);
        break;
    case Side::above:
        at.setY(300);
        break;
    case Side::right:
        at.setX(500 + view.width() + 100);
        break;
    case Side::left:
        at.setX(300);
        break;
    }
    revealInScrollArea(&area, content, QRect(at, size));
    const QRect shown(content->mapTo(area.viewport(), at), size);
    EXPECT_TRUE(area.viewport()->rect().contains(shown));
    switch (side) {
    case Side::below:
        return view.height() - (shown.top() + shown.height());
    case Side::above:
        return shown.top();
    case Side::right:
        return view.width() - (shown.left() + shown.width());
    case Side::left:
        return shown.left();
    }
    return 0;
}

// A rect scrolled into view from any side keeps the same room to that edge: the last pixel
// before the far edge counts as shown, as the first one does at the near edge.
TEST(FocusInView, RevealLeavesTheSameRoomOnEverySide) {
    std::map<Side, int> room;
    for (const Outside& tested : outside) {
        SCOPED_TRACE(tested.name);
        room[tested.side] = roomAfterReveal(tested.side);
        EXPECT_GT(room[tested.side], 0);
    }
    EXPECT_EQ(room[Side::below], room[Side::above]);
    EXPECT_EQ(room[Side::right], room[Side::left]);
}

} // namespace
} // namespace tarnwick
