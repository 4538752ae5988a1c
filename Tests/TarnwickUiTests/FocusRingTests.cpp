#include "TarnwickApp/Assistant/ConversationRow.h"
#include "TarnwickApp/Assistant/SourcesGroup.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/RingedToolButton.h"
#include "TarnwickApp/Look/Segmented.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Settings/Switch.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarnwick {
namespace {

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

// A control as a person meets it: `focused` takes the focus, `drawn` paints the ring, at
// `ring` in its own coordinates.
struct Control {
    QWidget* focused;
    QWidget* drawn;
    QPoint ring;
};

struct Case {
    const char* name;
    std::function<Control(QWidget* window)> make;
};

Control alone(QWidget* widget, QPoint ring) {
    return {widget, widget, ring};
}

const QList<Case> cases{
    {"primary button",
     [](QWidget* window) {
         auto* button = new PrimaryButton(QStringLiteral("Go"), window);
         return alone(button, {1, button->sizeHint().height() / 2});
     }},
    {"secondary button",
     [](QWidget* window) {
         auto* button = new SecondaryButton(QStringLiteral("Go"), false, window);
         return alone(button, {1, button->sizeHint().height() / 2});
     }},
    {"segment",
     [](QWidget* window) {
         auto* segmented = new Segmented({{QStringLiteral("a"), QStringLiteral("One")},
                                          {QStringLiteral("b"), QStringLiteral("Two")}},
                                         window);
         return Control{segmented->buttons().first(), segmented,
                        QPoint(1, segmented->sizeHint().height() / 2)};
     }},
    {"conversation row",
     [](QWidget* window) {
         auto* row = new ConversationRow(QStringLiteral("c1"), QStringLiteral("First"), window);
         // The row's background, and so its ring, is inset 6 points on each side.
         return alone(row, {7, row->sizeHint().height() / 2});
     }},
    {"switch",
     [](QWidget* window) {
         auto* toggle = new Switch(window);
         toggle->setText(QStringLiteral("Open at login"));
         return alone(toggle, {1, toggle->sizeHint().height() / 2});
     }},
    {"tool button",
     [](QWidget* window) {
         auto* button = new RingedToolButton(8, window);
         button->setText(QStringLiteral("All projects"));
         return alone(button, {1, button->sizeHint().height() / 2});
     }},
    {"sources header",
     [](QWidget* window) {
         auto* group = new SourcesGroup(Lookup{QStringLiteral("en")}, {}, false, window);
         QToolButton* header = group->header();
         return Control{header, header, QPoint(1, header->sizeHint().height() / 2)};
     }},
};

TEST(FocusRing, ShowsWhenTheKeyboardBringsTheFocusAndNotAfterAClick) {
    setReduceMotion(true);
    for (const Case& c : cases) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        layout->addWidget(before);
        const Control control = c.make(&window);
        layout->addWidget(control.drawn, 0, Qt::AlignLeft);
        window.show();
        QApplication::setActiveWindow(&window);
        before->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([before] { return before->hasFocus(); }, 10000)) << c.name;
        const auto ringShown = [&] {
            return near(control.drawn->grab().toImage().pixelColor(control.ring), Theme::focus());
        };
        EXPECT_FALSE(ringShown()) << c.name << ": before";

        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(control.focused->hasFocus()) << c.name;
        EXPECT_TRUE(ringShown()) << c.name << ": tabbed to";

        QTest::mouseClick(before, Qt::LeftButton);
        QTest::mouseClick(control.focused, Qt::LeftButton);
        // Tool buttons take the focus from the keyboard only; a click leaves it where it was.
        if (control.focused->focusPolicy() & Qt::ClickFocus) {
            ASSERT_TRUE(control.focused->hasFocus()) << c.name;
        }
        EXPECT_FALSE(ringShown()) << c.name << ": clicked";
    }
}

} // namespace
} // namespace tarnwick
