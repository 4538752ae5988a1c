#include "LabelTexts.h"
#include "RenderedHtml.h"
#include "ShownText.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/StyledText.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include "TarnwickApp/Text/Rendered.h"
#include "TarnwickApp/Text/TextPool.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QThreadPool>
#include <QVBoxLayout>

#include <cstring>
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
    // Shown and active, so that clicks and keys reach it as a person's would.
    void activate() {
        show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
};

// A selectable answer's text at the foot of `column`.
WrappingLabel* addAnswer(Column& column, const QString& text) {
    WrappingLabel* label = makeLabel(text, Format::rendered, font(TextStyle::body), Theme::text(),
                                     true, &column.window);
    column.add(label);
    return label;
}

// A button below, to take the focus elsewhere.
QPushButton* addElsewhere(Column& column) {
    auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &column.window);
    column.add(elsewhere);
    return elsewhere;
}

struct Maker {
    const char* name;
    std::function<WrappingLabel*(Column&, const QString&)> make;
};

const Maker makers[] = {
    {"answer", addAnswer},
    {"question",
     [](Column& column, const QString& text) {
         WrappingLabel* label = makeLabel(text, Format::plain, font(TextStyle::title3),
                                          Theme::text(), true, &column.window);
         column.add(label);
         return label;
     }},
    {"plain text",
     [](Column& column, const QString& text) {
         WrappingLabel* label =
             textLabel(font(TextStyle::body), Theme::text(), false, &column.window);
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
        const WrappingLabel* label = maker.make(column, QStringLiteral("Open ") + longPath + u'.');
        column.show();
        EXPECT_GE(lineWidths(label).size(), 3);
        expectShownWhole(label);
    }
}

TEST(WrappingLabelLook, WordsThatFitStillBreakOnlyBetweenWords) {
    Column column(200);
    WrappingLabel* label = textLabel(font(TextStyle::body), Theme::text(), false, &column.window);
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota");
    label->setText(words);
    column.add(label);
    column.show();
    const QList<LaidOutText::Line> lines = wrappingOf(label)->lines();
    ASSERT_GE(lines.size(), 2);
    for (qsizetype index = 1; index < lines.size(); ++index)
        EXPECT_EQ(words[lines[index].start - 1], u' ');
}

TEST(WrappingLabelLook, ANewTextReplacesTheShownOneAndItsHeight) {
    Column column(320);
    WrappingLabel* label = textLabel(font(TextStyle::body), Theme::text(), false, &column.window);
    label->setText(QStringLiteral("short"));
    column.add(label);
    column.show();
    const int oneLine = label->height();
    label->setText(longPath);
    column.show();
    QString drawn;
    for (const LaidOutText::Line& line : wrappingOf(label)->lines())
        drawn += longPath.mid(line.start, line.length);
    EXPECT_EQ(drawn, longPath);
    EXPECT_GT(label->height(), oneLine);
    expectShownWhole(label);
}

TEST(WrappingLabelLook, CopyGivesTheTextAsItStands) {
    Column column(240);
    WrappingLabel* label = makeLabel(longPath, Format::rendered, font(TextStyle::body),
                                     Theme::text(), true, &column.window);
    column.add(label);
    column.activate();
    QApplication::clipboard()->clear();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(4, 4));
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(label->isAncestorOf(target));
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), longPath);
}

// The height of `text` in `font` as a read-only text view lays it out at `width`.
int viewHeight(const QString& text, Format format, const QFont& font, int width) {
    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    if (format == Format::plain)
        document.setPlainText(text);
    else
        document.setHtml(renderedHtml(text));
    document.setTextWidth(width);
    return int(std::ceil(document.size().height()));
}

// Windows carry a style sheet, under which children do not follow their parent's font; the
// label draws in its own, also while it has the keyboard focus.
TEST(WrappingLabelLook, ShowsTheTextInTheLabelsFontUnderAStyleSheet) {
    Column column(400);
    column.window.setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    const QString text = QStringLiteral("What is happening?");
    WrappingLabel* label = makeLabel(text, Format::plain, fixedFont(28, QFont::Bold), Theme::text(),
                                     false, &column.window);
    column.add(label);
    column.activate();
    EXPECT_GE(label->height(), QFontMetrics(fixedFont(28, QFont::Bold)).lineSpacing());
    label->setFocus();
    EXPECT_EQ(label->font(), fixedFont(28, QFont::Bold));
    EXPECT_EQ(
        label->heightForWidth(label->width()),
        viewHeight(text, Format::plain, fixedFont(28, QFont::Bold), label->contentsRect().width()));
}

// The first row of the label's pixels that holds anything drawn.
int firstDrawnRow(QWidget* label) {
    const QImage image = label->grab().toImage();
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                return y;
        }
    }
    return -1;
}

// A label taller than its text places the text as a label does: centred unless aligned; and
// the keyboard focus moves nothing.
TEST(WrappingLabelLook, ATallerLabelPlacesItsTextByItsAlignment) {
    struct Case {
        Qt::Alignment alignment;
        int expectedTop; // of the text in a label 100 high, one line of text being `line` high
    };
    QWidget holder;
    WrappingLabel* label = textLabel(font(TextStyle::body), Theme::text(), false, &holder);
    label->setText(QStringLiteral("One line"));
    const int line = label->heightForWidth(300);
    for (const Case& placed : {Case{Qt::AlignLeft | Qt::AlignVCenter, (100 - line) / 2},
                               Case{Qt::AlignLeft | Qt::AlignTop, 0},
                               Case{Qt::AlignLeft | Qt::AlignBottom, 100 - line}}) {
        label->setAlignment(placed.alignment);
        label->setGeometry(0, 0, 300, 100);
        holder.show();
        QCoreApplication::processEvents();
        const int drawn = firstDrawnRow(label);
        EXPECT_GE(drawn, placed.expectedTop);
        EXPECT_LT(drawn, placed.expectedTop + line);
        label->setFocus();
        EXPECT_EQ(firstDrawnRow(label), drawn);
        label->clearFocus();
    }
}

// What assistive technology reads of a label.
struct Heard {
    QAccessible::Role role;
    QString name;
    QString value;
    QString description;
    quint64 state;
    int children;
    bool image;
    bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& heard, std::ostream* out) {
    *out << "role " << heard.role << ", name \"" << heard.name.left(80).toStdString()
         << "\", value \"" << heard.value.toStdString() << "\", state " << heard.state
         << ", children " << heard.children << ", image " << heard.image;
}

Heard heard(QWidget* widget) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    QAccessible::State state = element->state();
    quint64 bits = 0;
    static_assert(sizeof(state) <= sizeof(bits));
    std::memcpy(&bits, &state, sizeof(state));
    return {element->role(),
            element->text(QAccessible::Name),
            element->text(QAccessible::Value),
            element->text(QAccessible::Description),
            bits,
            element->childCount(),
            element->interface_cast(QAccessible::ImageInterface) != nullptr};
}

// The text in a label of `column`, shown and active, once it is rendered.
WrappingLabel* shownIn(Column& column, const LabelText& text, bool selectable) {
    WrappingLabel* label = makeLabel(text.text, text.format, font(TextStyle::body), Theme::text(),
                                     selectable, &column.window);
    column.add(label);
    column.activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wrappingOf(label)->rendering(); }, 60000));
    return label;
}

// Assistive technology hears a label that only shows its text as Qt's own label with the same
// text, format and interaction, its text as plain text; and nothing else.
TEST(WrappingLabelLook, AssistiveTechnologyHearsTheLabelAsQtsOwn) {
    for (const LabelText& text : labelTexts) {
        SCOPED_TRACE(text.name);
        Column column(320);
        WrappingLabel* label = shownIn(column, text, false);
        ASSERT_FALSE(wrappingOf(label)->rendering());
        auto* own = new QLabel(&column.window);
        const bool rich = text.format == Format::rendered;
        own->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
        own->setText(rich ? renderedHtml(text.text) : text.text);
        own->setTextInteractionFlags(Qt::NoTextInteraction);
        own->setGeometry(label->geometry());
        own->show();
        EXPECT_EQ(heard(label), heard(own));
        EXPECT_EQ(label->findChild<QTextEdit*>(), nullptr);
    }
}

// A text the keys select in is heard as a read-only text view: its text through the text
// interface, by range, with the caret and the selection where the keys put them, and never
// as a name, however long it is.
TEST(WrappingLabelLook, AssistiveTechnologyReadsSelectableTextAsATextView) {
    for (const LabelText& text : labelTexts) {
        SCOPED_TRACE(text.name);
        Column column(320);
        WrappingLabel* label = shownIn(column, text, true);
        ASSERT_FALSE(wrappingOf(label)->rendering());
        QTextDocument document;
        if (text.format == Format::rendered)
            document.setHtml(renderedHtml(text.text));
        else
            document.setPlainText(text.text);
        const QString plain = document.toPlainText();
        label->setFocus(Qt::TabFocusReason);
        QTest::keyClick(label, Qt::Key_Right);
        QTest::keyClick(label, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(label, Qt::Key_Right, Qt::ShiftModifier);

        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(label);
        EXPECT_EQ(element->role(), QAccessible::EditableText);
        EXPECT_TRUE(element->text(QAccessible::Name).isEmpty());
        EXPECT_TRUE(element->state().readOnly);
        EXPECT_TRUE(element->state().focused);
        EXPECT_EQ(element->childCount(), 0);
        QAccessibleTextInterface* read = element->textInterface();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->characterCount(), plain.size());
        EXPECT_EQ(read->text(0, read->characterCount()), plain);
        EXPECT_EQ(read->text(3, 9), plain.mid(3, 6));
        EXPECT_EQ(read->cursorPosition(), wrappingOf(label)->caretPosition());
        int start = -1;
        int end = -1;
        ASSERT_EQ(read->selectionCount(), 1);
        read->selection(0, &start, &end);
        EXPECT_EQ(plain.mid(start, end - start), wrappingOf(label)->selectedText());
        // A word is found around its offset as the toolkit's own text finds it.
        auto* view = new QTextEdit(&column.window);
        view->setReadOnly(true);
        view->setPlainText(plain);
        QAccessibleTextInterface* whole =
            QAccessible::queryAccessibleInterface(view)->textInterface();
        for (const int offset : {0, 5, int(plain.size()) / 2}) {
            SCOPED_TRACE(offset);
            int labelStart = -1, labelEnd = -1, viewStart = -1, viewEnd = -1;
            EXPECT_EQ(read->textAtOffset(offset, QAccessible::WordBoundary, &labelStart, &labelEnd),
                      whole->textAtOffset(offset, QAccessible::WordBoundary, &viewStart, &viewEnd));
            EXPECT_EQ(labelStart, viewStart);
            EXPECT_EQ(labelEnd, viewEnd);
        }
        EXPECT_EQ(label->findChild<QTextEdit*>(), nullptr);
    }
}

// A label kept from assistive technology is heard as nothing, and a heading as a heading.
TEST(WrappingLabelLook, AssistiveTechnologyHearsHiddenLabelsAndHeadingsAsMarked) {
    Column column(240);
    WrappingLabel* hidden = textLabel(font(TextStyle::body), Theme::text(), true, &column.window);
    // Marked first, as screens mark them: the toolkit makes a label's interface when its text
    // is first set.
    hideFromAccessibility(hidden);
    hidden->setText(QStringLiteral("Your phrase: blue sky"));
    WrappingLabel* heading = textLabel(font(TextStyle::body), Theme::text(), false, &column.window);
    markAsHeading(heading);
    heading->setText(QStringLiteral("Sources"));
    column.add(hidden);
    column.add(heading);
    column.activate();
    QAccessibleInterface* unheard = QAccessible::queryAccessibleInterface(hidden);
    EXPECT_TRUE(unheard->state().invisible);
    EXPECT_TRUE(unheard->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(unheard->childCount(), 0);
    QAccessibleInterface* head = QAccessible::queryAccessibleInterface(heading);
    EXPECT_EQ(head->role(), QAccessible::Heading);
    EXPECT_EQ(head->text(QAccessible::Name), QStringLiteral("Sources"));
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
        WrappingLabel* label = textLabel(font(TextStyle::body), Theme::text(), selectable, &holder);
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

// Until a person uses it, a label draws its text itself and holds no text view.
TEST(WrappingLabelLook, DrawsItsOwnTextUntilItIsUsed) {
    for (const Maker& maker : makers) {
        SCOPED_TRACE(maker.name);
        Column column(320);
        WrappingLabel* label = maker.make(column, QStringLiteral("Disk space is low on alpha."));
        column.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(label->findChild<QTextEdit*>(), nullptr);
        EXPECT_GE(firstDrawnRow(label), 0);
    }
}

// Dragging across the text selects it in the label itself, and the selection copies as the
// text stands; it stays while the focus is elsewhere, and a click puts it away.
TEST(WrappingLabelLook, ADragSelectsAndTheSelectionStaysUntilAClick) {
    Column column(320);
    const QString text = QStringLiteral("Disk space is low on alpha.");
    WrappingLabel* label = addAnswer(column, text);
    QPushButton* elsewhere = addElsewhere(column);
    column.activate();
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, 2));
    QTest::mouseMove(label, QPoint(label->width() / 2, label->height() - 2));
    QTest::mouseMove(label, QPoint(label->width() - 1, label->height() - 2));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 1, label->height() - 2));
    EXPECT_EQ(label->findChild<QTextEdit*>(), nullptr);
    EXPECT_EQ(wrappingOf(label)->selectedText(), text);
    QApplication::clipboard()->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    elsewhere->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(wrappingOf(label)->selectedText(), text);

    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(wrappingOf(label)->selectedText().isEmpty());
    EXPECT_EQ(label->findChild<QTextEdit*>(), nullptr);
}

// A key that moves the caret extends what the mouse selected in the label itself, and focus
// given other than by a click goes to the label; the selection stays while the focus is
// elsewhere, and no view comes.
TEST(WrappingLabelLook, TheKeyboardSelectsInTheLabelItself) {
    Column column(320);
    WrappingLabel* label = addAnswer(column, QStringLiteral("Disk space is low on alpha."));
    QPushButton* elsewhere = addElsewhere(column);
    column.activate();
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(3, label->height() / 2));
    EXPECT_EQ(wrappingOf(label)->selectedText(), QStringLiteral("Disk"));
    QTest::keyClick(label, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(label->hasFocus());
    EXPECT_EQ(wrappingOf(label)->selectedText(), QStringLiteral("Disk "));

    elsewhere->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(wrappingOf(label)->selectedText(), QStringLiteral("Disk "));

    label->setFocus(Qt::ShortcutFocusReason);
    EXPECT_TRUE(label->hasFocus());
    QTest::keyClick(label, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(wrappingOf(label)->selectedText(), QStringLiteral("Disk space is low on alpha."));
    EXPECT_EQ(label->findChild<QTextEdit*>(), nullptr);
}

// Copying, selecting all and moving the caret in the label are its own, whatever shortcuts the
// window holds.
TEST(WrappingLabelLook, TheWindowsShortcutsLeaveCopyingToTheLabel) {
    Column column(320);
    const QString text = QStringLiteral("Disk space is low on alpha.");
    WrappingLabel* label = addAnswer(column, text);
    int triggered = 0;
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Copy, QKeySequence::SelectAll, QKeySequence::MoveToNextWord,
          QKeySequence::SelectEndOfLine}) {
        auto* action = new QAction(&column.window);
        action->setShortcut(key);
        QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
        column.window.addAction(action);
    }
    column.activate();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
    QApplication::clipboard()->clear();
    QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    // And so are the keys that move the caret.
    QTest::keyClick(label, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(label, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(label, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(wrappingOf(label)->selectedText(), QStringLiteral("space is low on alpha."));
    EXPECT_EQ(triggered, 0);
}

// Assistive technology listening changes nothing in how a label draws its text.
TEST(WrappingLabelLook, AssistiveTechnologyListeningBringsNoView) {
    Column column(320);
    WrappingLabel* label = textLabel(font(TextStyle::body), Theme::text(), false, &column.window);
    label->setText(QStringLiteral("Connected"));
    column.add(label);
    column.show();
    QCoreApplication::processEvents();
    const QImage drawn = label->grab().toImage();
    QAccessible::setActive(true);
    if (!QAccessible::isActive())
        GTEST_SKIP() << "this platform has no bridge to assistive technology";
    label->repaint();
    QCoreApplication::processEvents();
    const QImage listened = label->grab().toImage();
    QAccessible::setActive(false);
    EXPECT_EQ(label->findChild<QTextEdit*>(), nullptr);
    EXPECT_EQ(listened, drawn);
}

// Whatever the shape of a text, every character is laid out in lines no wider than the label.
TEST(WrappingLabelLook, TextOfAnyShapeIsLaidOutWhole) {
    struct Shape {
        const char* name;
        QString text;
        Format format;
    };
    const Shape shapes[] = {
        {"one line without a space", QString(20000, u'x'), Format::plain},
        {"emphasis after emphasis", QStringLiteral("*a").repeated(5000), Format::rendered},
        {"many short lines", QStringLiteral("- a\n").repeated(5000), Format::rendered},
        {"words", QStringLiteral("An answer line. ").repeated(2000), Format::rendered},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Column column(300);
        WrappingLabel* label = makeLabel(shape.text, shape.format, font(TextStyle::body),
                                         Theme::text(), true, &column.window);
        column.add(label);
        column.show();
        const auto laidOut = [&] {
            const QList<LaidOutText::Line> lines = wrappingOf(label)->lines();
            return lines.isEmpty() ? 0 : lines.last().start + lines.last().length;
        };
        const int length = label->characterCount();
        ASSERT_TRUE(QTest::qWaitFor([&] { return laidOut() == length; }, 60000));
        // Lines follow each other; only the last may be empty, as after a final line break.
        int expectedStart = 0;
        const QList<LaidOutText::Line> lines = wrappingOf(label)->lines();
        for (qsizetype index = 0; index < lines.size(); ++index) {
            EXPECT_EQ(lines[index].start, expectedStart);
            EXPECT_TRUE(lines[index].length > 0 || index + 1 == lines.size()) << index;
            expectedStart = lines[index].start + lines[index].length;
        }
        column.show();
        expectShownWhole(label);
    }
}

// Drawn text is as tall as the text view shows it, so nothing moves when the view comes.
TEST(WrappingLabelLook, HeightsAreThoseOfTheTextView) {
    const QString texts[] = {
        QStringLiteral("One line"),
        QStringLiteral("- first *step*\n- second **step** with `code`\n\nafter a gap"),
        QStringLiteral("ends with a line break\n"),
        QStringLiteral("\n\nblank lines first"),
        longPath,
        QString(),
    };
    for (const Format format : {Format::plain, Format::rendered}) {
        for (const QString& text : texts) {
            for (const int width : {120, 320, 700}) {
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(width));
                QWidget holder;
                WrappingLabel* label =
                    makeLabel(text, format, font(TextStyle::body), Theme::text(), true, &holder);
                EXPECT_EQ(label->heightForWidth(width),
                          viewHeight(text, format, label->font(), width));
            }
        }
    }
}

// A label told not to wrap keeps each line whole, however narrow it is.
TEST(WrappingLabelLook, ALabelThatDoesNotWrapKeepsItsLinesWhole) {
    Column column(120);
    WrappingLabel* label =
        makeLabel(QStringLiteral("an identifier that is far wider than the column"), Format::plain,
                  font(TextStyle::caption), Theme::text(), false, &column.window);
    label->setWordWrap(false);
    column.add(label);
    column.show();
    EXPECT_EQ(wrappingOf(label)->lines().size(), 1);
    EXPECT_GT(label->sizeHint().width(), 120);
}

// Where a line is cut for want of a place to break, it is cut between characters, never
// inside one made of several code points.
TEST(WrappingLabelLook, CutsFallBetweenCharacters) {
    const QString text = QStringLiteral("e\u0301\u0302").repeated(12000);
    // Far wider than a line of it fits, so that only the cuts end its lines.
    QWidget holder;
    WrappingLabel* label =
        makeLabel(text, Format::plain, font(TextStyle::body), Theme::text(), false, &holder);
    label->setWordWrap(false);
    holder.resize(400, 40);
    holder.show();
    label->setGeometry(0, 0, 400000, 40);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wrappingOf(label)->complete(); }, 60000));
    const QList<LaidOutText::Line> lines = wrappingOf(label)->lines();
    ASSERT_FALSE(lines.isEmpty());
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (const LaidOutText::Line& line : lines) {
        characters.setPosition(line.start);
        EXPECT_TRUE(characters.isAtBoundary()) << line.start;
    }
}

// A change of font, style or colours lays the text out anew and keeps what is selected and
// where the caret stands.
TEST(WrappingLabelLook, TheSelectionOutlivesAChangeOfLook) {
    const std::pair<const char*, std::function<void(WrappingLabel*)>> changes[] = {
        {"font", [](WrappingLabel* label) { label->setFont(font(TextStyle::title2)); }},
        {"colours", [](WrappingLabel* label) { setTextColor(label, Theme::muted()); }},
        {"style sheet",
         [](WrappingLabel* label) {
             label->setStyleSheet(QStringLiteral("QWidget { margin: 2px; }"));
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Column column(320);
        WrappingLabel* label = addAnswer(column, QStringLiteral("Disk space is *low* on alpha."));
        column.activate();
        label->setFocus(Qt::TabFocusReason);
        QTest::keyClick(label, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(wrappingOf(label)->selectedText(), QStringLiteral("space "));
        change(label);
        QCoreApplication::processEvents();
        EXPECT_EQ(wrappingOf(label)->selectedText(), QStringLiteral("space "));
        EXPECT_EQ(wrappingOf(label)->caretPosition(), 11);
        QTest::keyClick(label, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(wrappingOf(label)->selectedText(), QStringLiteral("space i"));
    }
}

// A text set while a long answer is still being rendered stays: the render that lands later
// does not replace it.
TEST(WrappingLabelLook, ATextSetWhileRenderingStays) {
    for (const Format format : {Format::plain, Format::rendered}) {
        SCOPED_TRACE(int(format));
        Column column(320);
        // A text of its own: one rendered before would show at once.
        WrappingLabel* label = addAnswer(
            column, QStringLiteral("A line set aside %1. ").arg(int(format)).repeated(4000));
        ASSERT_TRUE(wrappingOf(label)->rendering());
        if (format == Format::rendered)
            label->showRendered(QStringLiteral("Replaced"));
        else
            label->setText(QStringLiteral("Replaced"));
        column.show();
        QTest::qWait(200);
        textPool().waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(label->text(), QStringLiteral("Replaced"));
        EXPECT_FALSE(wrappingOf(label)->rendering());
        EXPECT_EQ(wrappingOf(label)->lines().size(), 1);
    }
}

// Tab reaches questions and answers, as it reaches a read-only text view; their caret keys
// then work at once.
TEST(WrappingLabelLook, TabReachesSelectableTexts) {
    Column column(320);
    auto* before = new QPushButton(QStringLiteral("Before"), &column.window);
    column.add(before);
    WrappingLabel* question =
        makeLabel(QStringLiteral("How full is the disk?"), Format::plain, font(TextStyle::title3),
                  Theme::text(), true, &column.window);
    column.add(question);
    WrappingLabel* answer = addAnswer(column, QStringLiteral("It is *full*."));
    WrappingLabel* fixed = textLabel(font(TextStyle::body), Theme::text(), false, &column.window);
    fixed->setText(QStringLiteral("Not selectable"));
    column.add(fixed);
    QPushButton* after = addElsewhere(column);
    column.activate();
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), question);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(wrappingOf(question)->selectedText(), QStringLiteral("How full is the disk?"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), answer);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

} // namespace
} // namespace tarnwick
