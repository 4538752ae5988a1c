#include "ShownText.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Look/WrappingLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

const QString longPath =
    QStringLiteral("/home/dana/projects/harbor-api/services/payments/integration_tests/"
                   "fixtures/staging_database_snapshot_2026_12_17_with_every_refund_flow.json");

// A label in a column of `width`, laid out as a window lays it out.
struct Column {
    explicit Column(int width) {
        window.setFixedWidth(width);
        new QVBoxLayout(&window);
    }
    void add(QWidget* widget) { window.layout()->addWidget(widget); }
    void show() {
        window.show();
        window.layout()->activate();
        window.resize(window.width(), window.layout()->totalHeightForWidth(window.width()));
        window.layout()->activate();
    }
    QWidget window;
};

struct Maker {
    const char* name;
    std::function<QLabel*(Column&, const QString&)> make;
};

const Maker makers[] = {
    {"answer",
     [](Column& column, const QString& text) {
         QLabel* label = makeLabel(text, Format::rendered, font(TextStyle::body), Theme::text(),
                                   true, &column.window);
         column.add(label);
         return label;
     }},
    {"question",
     [](Column& column, const QString& text) {
         QLabel* label = makeLabel(text, Format::plain, font(TextStyle::title3), Theme::text(),
                                   true, &column.window);
         column.add(label);
         return label;
     }},
    {"plain text",
     [](Column& column, const QString& text) {
         QLabel* label = textLabel(font(TextStyle::body), Theme::text(), false, &column.window);
         label->setText(text);
         column.add(label);
         return label;
     }},
    {"banner title",
     [](Column& column, const QString& text) {
         auto* banner = new Banner(&column.window);
         banner->set(Tone::negative, QStringLiteral("exclamationmark.triangle"), text);
         column.add(banner);
         return banner->titleLabel();
     }},
    {"banner detail",
     [](Column& column, const QString& text) {
         auto* banner = new Banner(&column.window);
         banner->set(Tone::warning, QStringLiteral("exclamationmark.triangle"),
                     QStringLiteral("Title"), text);
         column.add(banner);
         return banner->detailLabel();
     }},
};

TEST(WrappingLabelLook, AWordLongerThanTheLineBreaksInsideAndShowsWhole) {
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.name);
        Column column(320);
        const QLabel* label = maker.make(column, QStringLiteral("Open ") + longPath + u'.');
        column.show();
        EXPECT_GE(lineWidths(label).size(), 3);
        expectShownWhole(label);
    }
}

TEST(WrappingLabelLook, WordsThatFitStillBreakOnlyBetweenWords) {
    Column column(200);
    QLabel* label = textLabel(font(TextStyle::body), Theme::text(), false, &column.window);
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota");
    label->setText(words);
    column.add(label);
    column.show();
    const QTextLayout* layout = viewOf(label)->document()->begin().layout();
    ASSERT_GE(layout->lineCount(), 2);
    for (int index = 1; index < layout->lineCount(); ++index)
        EXPECT_EQ(words[layout->lineAt(index).textStart() - 1], u' ');
}

TEST(WrappingLabelLook, ANewTextReplacesTheShownOneAndItsHeight) {
    Column column(320);
    QLabel* label = textLabel(font(TextStyle::body), Theme::text(), false, &column.window);
    label->setText(QStringLiteral("short"));
    column.add(label);
    column.show();
    const int oneLine = label->height();
    label->setText(longPath);
    column.show();
    EXPECT_EQ(viewOf(label)->toPlainText(), longPath);
    EXPECT_GT(label->height(), oneLine);
    expectShownWhole(label);
}

TEST(WrappingLabelLook, CopyGivesTheTextAsItStands) {
    Column column(240);
    QLabel* label = makeLabel(longPath, Format::rendered, font(TextStyle::body), Theme::text(),
                              true, &column.window);
    column.add(label);
    column.show();
    QApplication::clipboard()->clear();
    QWidget* target = label->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), longPath);
}

// Windows carry a style sheet, under which children do not follow their parent's font.
TEST(WrappingLabelLook, ShowsTheTextInTheLabelsFontUnderAStyleSheet) {
    Column column(400);
    column.window.setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    QLabel* label = makeLabel(QStringLiteral("What is happening?"), Format::plain,
                              fixedFont(28, QFont::Bold), Theme::text(), false, &column.window);
    column.add(label);
    column.show();
    EXPECT_EQ(viewOf(label)->document()->defaultFont(), label->font());
    EXPECT_GE(label->height(), QFontMetrics(fixedFont(28, QFont::Bold)).lineSpacing());
}

// A label taller than its text places the text as a label does: centred unless aligned.
TEST(WrappingLabelLook, ATallerLabelPlacesItsTextByItsAlignment) {
    struct Case {
        Qt::Alignment alignment;
        int expectedTop; // of the text in a label 100 high, one line of text being `line` high
    };
    QWidget holder;
    QLabel* label = textLabel(font(TextStyle::body), Theme::text(), false, &holder);
    label->setText(QStringLiteral("One line"));
    const int line = label->heightForWidth(300);
    for (const Case& placed : {Case{Qt::AlignLeft | Qt::AlignVCenter, (100 - line) / 2},
                               Case{Qt::AlignLeft | Qt::AlignTop, 0},
                               Case{Qt::AlignLeft | Qt::AlignBottom, 100 - line}}) {
        label->setAlignment(placed.alignment);
        label->setGeometry(0, 0, 300, 100);
        holder.show();
        QCoreApplication::processEvents();
        const QRect text = viewOf(label)->geometry();
        EXPECT_EQ(text.top(), placed.expectedTop);
        EXPECT_EQ(text.height(), line);
    }
}

// Assistive technology hears the label, or nothing when the label is kept from it, never the
// view that draws the text as well.
TEST(WrappingLabelLook, TheViewInsideIsNotPresentedOnItsOwn) {
    Column column(240);
    QLabel* label = textLabel(font(TextStyle::body), Theme::text(), true, &column.window);
    label->setText(QStringLiteral("Your phrase: blue sky"));
    column.add(label);
    column.show();
    QAccessibleInterface* view =
        QAccessible::queryAccessibleInterface(const_cast<QTextEdit*>(viewOf(label)));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->state().invisible);
    EXPECT_TRUE(view->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(view->text(QAccessible::Value).isEmpty());
    EXPECT_EQ(view->childCount(), 0);
}

// Counts the presses that reach it.
class Holder : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(WrappingLabelLook, OnlyTextThatCanBeSelectedTakesClicks) {
    for (const bool selectable : {false, true}) {
        SCOPED_TRACE(selectable);
        Holder holder;
        auto* layout = new QVBoxLayout(&holder);
        QLabel* label = textLabel(font(TextStyle::body), Theme::text(), selectable, &holder);
        label->setText(QStringLiteral("A line of text"));
        layout->addWidget(label);
        holder.resize(240, 80);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        QTest::mouseClick(holder.windowHandle(), Qt::LeftButton, {},
                          label->mapTo(&holder, label->rect().center()));
        EXPECT_EQ(holder.presses, selectable ? 0 : 1);
    }
}

} // namespace
} // namespace tarnwick
