#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/FieldChrome.h"
#include "TarnwickApp/Look/Segmented.h"
#include "TarnwickApp/Look/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarnwick {
namespace {

QColor over(const QColor& background, const QColor& colour, qreal opacity) {
    const auto mix = [opacity](int b, int c) { return qRound(b + (c - b) * opacity); };
    return QColor(mix(background.red(), colour.red()), mix(background.green(), colour.green()),
                  mix(background.blue(), colour.blue()));
}

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

bool contains(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), colour))
                return true;
    return false;
}

// A white window holding one control, so a grab shows it on the window's background.
struct Stage {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

    template <typename Control> Control* hold(Control* control) {
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Theme::bg());
        window->setPalette(palette);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(control);
        window->show();
        return control;
    }
};

void hover(QWidget* button, bool on) {
    if (on) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(button, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    }
}

struct Look {
    QColor fill;
    QColor edge;
    QColor text;
    qreal opacity = 1.0;
};

struct ButtonCase {
    const char* name;
    bool primary;
    bool destructive;
    bool enabled;
    bool hovered;
    bool pressed;
    std::function<Look()> expected;
};

void PrintTo(const ButtonCase& value, std::ostream* out) {
    *out << value.name;
}

class ButtonColours : public testing::TestWithParam<ButtonCase> {
protected:
    void SetUp() override { setReduceMotion(true); }
};

TEST_P(ButtonColours, PaintsTheFillEdgeAndTextOfItsState) {
    const ButtonCase& state = GetParam();
    Stage stage;
    QPushButton* button =
        state.primary
            ? static_cast<QPushButton*>(stage.hold(new PrimaryButton(QStringLiteral("HIM"))))
            : stage.hold(new SecondaryButton(QStringLiteral("HIM"), state.destructive));
    button->setEnabled(state.enabled);
    hover(button, state.hovered);
    button->setDown(state.pressed);

    const QImage image = button->grab().toImage();
    const Look look = state.expected();
    const int middle = image.height() / 2;
    const QColor fill = over(Theme::bg(), look.fill, look.opacity);
    EXPECT_TRUE(near(image.pixelColor(3, middle), fill))
        << "fill " << image.pixelColor(3, middle).name().toStdString();
    const QColor edge = look.edge.isValid() ? over(Theme::bg(), look.edge, look.opacity) : fill;
    EXPECT_TRUE(near(image.pixelColor(0, middle), edge))
        << "edge " << image.pixelColor(0, middle).name().toStdString();
    EXPECT_TRUE(contains(image, over(Theme::bg(), look.text, look.opacity))) << "text";
}

INSTANTIATE_TEST_SUITE_P(
    States, ButtonColours,
    testing::Values(
        ButtonCase{"primary", true, false, true, false, false,
                   [] {
                       return Look{Theme::accent(), {}, Theme::onAccent()};
                   }},
        ButtonCase{"primary hovered", true, false, true, true, false,
                   [] {
                       return Look{Theme::accentHover(), {}, Theme::onAccent()};
                   }},
        ButtonCase{"primary pressed", true, false, true, false, true,
                   [] {
                       return Look{Theme::accentHover(), {}, Theme::onAccent()};
                   }},
        ButtonCase{"primary disabled", true, false, false, false, false,
                   [] {
                       return Look{Theme::raised(), Theme::border(), Theme::muted()};
                   }},
        ButtonCase{"primary disabled hovered", true, false, false, true, false,
                   [] {
                       return Look{Theme::raised(), Theme::border(), Theme::muted()};
                   }},
        ButtonCase{"secondary", false, false, true, false, false,
                   [] {
                       return Look{Theme::panel(), Theme::borderStrong(), Theme::text()};
                   }},
        ButtonCase{"secondary hovered", false, false, true, true, false,
                   [] {
                       return Look{Theme::raised(), Theme::borderStrong(), Theme::text()};
                   }},
        ButtonCase{"secondary pressed", false, false, true, false, true,
                   [] {
                       return Look{Theme::raised(), Theme::borderStrong(), Theme::text()};
                   }},
        ButtonCase{"secondary disabled", false, false, false, true, false,
                   [] {
                       return Look{Theme::panel(), Theme::border(), Theme::muted(), 0.55};
                   }},
        ButtonCase{
            "destructive", false, true, true, false, false,
            [] {
                return Look{Theme::panel(), toneColor(Tone::negative), toneColor(Tone::negative)};
            }},
        ButtonCase{"destructive disabled", false, true, false, false, false,
                   [] {
                       return Look{Theme::panel(), Theme::border(), Theme::muted(), 0.55};
                   }}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::to_string(info.index); });

TEST(ButtonHover, AnimatesUnlessReduceMotionIsOn) {
    // No desktop answers on the test session's bus: motion is on.
    setReduceMotion(std::nullopt);
    ASSERT_FALSE(reduceMotion());
    Stage stage;
    auto* button = stage.hold(new PrimaryButton(QStringLiteral("Go")));
    const auto fill = [button] {
        const QImage image = button->grab().toImage();
        return image.pixelColor(3, image.height() / 2);
    };
    hover(button, true);
    EXPECT_FALSE(near(fill(), Theme::accentHover()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(fill(), Theme::accentHover()); }, 10000));
    setReduceMotion(true);
    hover(button, false);
    EXPECT_TRUE(near(fill(), Theme::accent()));
}

TEST(ButtonLook, DisabledAncestorDisablesTheButton) {
    setReduceMotion(true);
    Stage stage;
    auto* button = stage.hold(new PrimaryButton(QStringLiteral("Go")));
    stage.window->setEnabled(false);
    const QImage image = button->grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(3, image.height() / 2), Theme::raised()));
}

// An opaque square, so its tinted copy is a solid square of the text's colour.
QIcon squareIcon() {
    QPixmap square(32, 32);
    square.fill(Qt::red);
    return QIcon(square);
}

TEST(ButtonLook, IconIsDrawnInTheTextColourAndWidensTheButton) {
    setReduceMotion(true);
    struct Case {
        const char* name;
        std::function<QPushButton*()> make;
        QColor text;
    };
    const Case cases[] = {
        {"primary", [] { return new PrimaryButton; }, Theme::onAccent()},
        {"secondary", [] { return new SecondaryButton; }, Theme::text()},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Stage stage;
        QPushButton* button = stage.hold(test.make());
        button->setText(QStringLiteral("Go"));
        const int plainWidth = button->sizeHint().width();
        button->setIcon(squareIcon());
        EXPECT_GE(button->sizeHint().width(), plainWidth + button->fontMetrics().height());

        // Alone, the icon sits in the middle of the button.
        button->setText(QString());
        button->resize(button->sizeHint());
        const QImage image = button->grab().toImage();
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_TRUE(near(middle, test.text)) << middle.name().toStdString();
    }
}

TEST(FieldChromeLook, FocusWidensTheEdgeInTheFocusColour) {
    Stage stage;
    auto* field = stage.hold(new QLineEdit);
    auto* other = new QLineEdit(stage.window.get());
    stage.window->layout()->addWidget(other);
    fieldChrome(field);
    QApplication::setActiveWindow(stage.window.get());
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([other] { return other->hasFocus(); }, 10000));
    QImage image = field->grab().toImage();
    const int middle = image.height() / 2;
    EXPECT_TRUE(near(image.pixelColor(0, middle), Theme::borderStrong()));
    EXPECT_TRUE(near(image.pixelColor(1, middle), Theme::panel()));

    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 10000));
    image = field->grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(0, middle), Theme::focus()));
    EXPECT_TRUE(near(image.pixelColor(1, middle), Theme::focus()));
    EXPECT_TRUE(near(image.pixelColor(3, middle), Theme::panel()));
}

TEST(FieldChromeLook, TextSitsTenBySevenPointsInWhetherFocusedOrNot) {
    Stage stage;
    auto* field = stage.hold(new QLineEdit);
    auto* other = new QLineEdit(stage.window.get());
    stage.window->layout()->addWidget(other);
    fieldChrome(field);
    QApplication::setActiveWindow(stage.window.get());
    const auto contents = [field] {
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        return field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    };
    for (QLineEdit* focused : {other, field}) {
        focused->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([focused] { return focused->hasFocus(); }, 10000));
        EXPECT_EQ(contents().topLeft(), QPoint(10, 7)) << "focused: " << (focused == field);
        EXPECT_EQ(field->rect().bottomRight() - contents().bottomRight(), QPoint(10, 7));
    }
}

QList<Segmented::Option> options(int count) {
    QList<Segmented::Option> result;
    for (int index = 0; index < count; ++index)
        result.append({QStringLiteral("id%1").arg(index), QStringLiteral("Label %1").arg(index)});
    return result;
}

TEST(SegmentedLook, DrawsASeparatorBetweenNeighbours) {
    for (const int count : {1, 3}) {
        Segmented segmented(options(count));
        EXPECT_EQ(segmented.findChildren<QFrame*>(QStringLiteral("separator")).size(), count - 1);
    }
}

TEST(SegmentedLook, ChosenOptionIsFilledWithTheAccent) {
    Stage stage;
    auto* segmented = stage.hold(new Segmented(options(3)));
    segmented->setSelection(QStringLiteral("id1"));
    const QImage image = segmented->grab().toImage();
    const auto centre = [&](QPushButton* button) {
        const QPoint point = button->geometry().topLeft() + QPoint(3, button->height() / 2);
        return image.pixelColor(point);
    };
    const auto buttons = segmented->buttons();
    EXPECT_TRUE(near(centre(buttons[0]), Theme::panel()));
    EXPECT_TRUE(near(centre(buttons[1]), Theme::accent()));
    EXPECT_TRUE(buttons[1]->isChecked());
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Label 0"));
}

TEST(SegmentedLook, KeepsTheSizeOfItsButtonsAndSeparators) {
    Segmented segmented(options(3));
    int width = 2; // two separators
    int height = 0;
    for (const QPushButton* button : segmented.buttons()) {
        width += button->sizeHint().width();
        height = std::max(height, button->sizeHint().height());
    }
    EXPECT_EQ(segmented.sizeHint(), QSize(width, height));
}

TEST(SegmentedLook, TheChosenSegmentIsSelectedForAssistiveTechnology) {
    Segmented segmented(options(3));
    segmented.setSelection(QStringLiteral("id1"));
    const auto state = [&](int index) {
        return QAccessible::queryAccessibleInterface(segmented.buttons()[index])->state();
    };
    EXPECT_TRUE(state(1).selected);
    EXPECT_TRUE(state(0).selectable);
    EXPECT_FALSE(state(0).selected);
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(segmented.buttons()[0])->text(QAccessible::Name),
        QStringLiteral("Label 0"));
    segmented.setSelection(QStringLiteral("id0"));
    EXPECT_TRUE(state(0).selected);
    EXPECT_FALSE(state(1).selected);
}

TEST(SegmentedLook, PressChoosesAndSetterStaysQuiet) {
    Stage stage;
    auto* segmented = stage.hold(new Segmented(options(3)));
    QSignalSpy chosen(segmented, &Segmented::selectionChanged);
    segmented->setSelection(QStringLiteral("id0"));
    EXPECT_EQ(chosen.count(), 0);
    QTest::mouseClick(segmented->buttons()[2], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("id2"));
    EXPECT_EQ(segmented->selection(), QStringLiteral("id2"));
    QTest::mouseClick(segmented->buttons()[2], Qt::LeftButton);
    EXPECT_TRUE(segmented->buttons()[2]->isChecked());

    segmented->setSelection(QStringLiteral("nothing"));
    for (QPushButton* button : segmented->buttons())
        EXPECT_FALSE(button->isChecked());
}

} // namespace
} // namespace tarnwick
