/*
 * Plays the same mouse and key gestures on a drawn label and on a QTextEdit showing the same text,
 * and compares what the two select, copy, offer in their menus and draw. A gesture names its
 * points as shares of the text's area, and each side turns them into pixels of its own widget, so
 * the two areas have to be equally large. Shown brings a label to its finished layout before a
 * gesture reaches it. The selection clipboard is compared in a second process on an X server, and
 * word boundaries are compared on the text alone, without a widget.
 */
#include "LabelTexts.h"
#include "ReferenceView.h"
#include "RenderedHtml.h"
#include "ShownText.h"
#include "Support/VirtualServer.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/Rendered.h"
#include "TarnwickApp/Text/SelectableText.h"
#include "TarnwickApp/Text/StyledText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

constexpr int width = 360;

// A label shown at its height in a window of its own, laid out to its end, and active when
// asked to be.
struct Shown {
    Shown(const QString& text, Format format, bool active = true) : format(format) {
        label = makeLabel(text, format, font(TextStyle::body), Theme::text(), true, &window);
        window.resize(width + 20, 200);
        window.show();
        // Rendering has to end before the height is asked for, as the height depends on the
        // rendered text.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !wrappingOf(label)->rendering(); }, 60000));
        label->setGeometry(0, 0, width, label->heightForWidth(width));
        EXPECT_TRUE(QTest::qWaitFor([&] { return wrappingOf(label)->complete(); }, 60000));
        // The height is taken again now that the layout is complete; the one above gave the label
        // a size to be laid out in and may have been taken before the last line was.
        label->setGeometry(0, 0, width, label->heightForWidth(width));
        // As tall as the label, so that a gesture near the foot of a long text still lands inside
        // the window.
        window.resize(width + 20, label->height());
        // Without this return, a server that does not activate windows would fail the wait below
        // for each case.
        if (!active)
            return;
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The label is a child of the window and goes with it, so the pointer below is good for as
    // long as this struct lives.
    QWidget window;
    Format format;
    WrappingLabel* label = nullptr;
};

// Where a gesture lands: a share of the text's width and height.
struct At {
    qreal x;
    qreal y;
};

// Shares from 0 to 1 stay inside the target: at a width of 360, 0 gives 1, 0.3 gives int(107.4) +
// 1 = 108, and 1 gives 359, the last column. `origin` is where the text's area begins in the
// target's coordinates.
QPoint pointIn(QWidget* target, const QPoint& origin, At at) {
    const QSize size = target->size();
    return origin + QPoint(int(at.x * (size.width() - 2)) + 1, int(at.y * (size.height() - 2)) + 1);
}

// Sends what a person's mouse sends for a press held on after a double click.
void doubleClickHeld(QWidget* target, const QPoint& point) {
    QTest::mousePress(target, Qt::LeftButton, {}, point);
    QTest::mouseRelease(target, Qt::LeftButton, {}, point);
    QTest::mousePress(target, Qt::LeftButton, {}, point);
    // QTest::mouseDClick() would release the button as well and so end the gesture before any
    // drag; the event is sent by hand to leave the button down.
    QMouseEvent twice(QEvent::MouseButtonDblClick, point, target->mapToGlobal(point),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &twice);
}

// A gesture on `target` (the label, or the viewport of the text view), its points given for
// text of `size`.
using Gesture = std::function<void(QWidget* target, std::function<QPoint(At)> point)>;

struct Named {
    const char* name;
    Gesture gesture;
};

// Each gesture ends with the mouse button up, so what is copied afterwards is a finished
// selection. None of them knows which kind of widget it works on.
const Named gestures[] = {
    {"press and drag",
     [](QWidget* target, auto point) {
         QTest::mousePress(target, Qt::LeftButton, {}, point({0.3, 0.05}));
         QTest::mouseMove(target, point({0.5, 0.4}));
         QTest::mouseMove(target, point({0.7, 0.8}));
         QTest::mouseRelease(target, Qt::LeftButton, {}, point({0.7, 0.8}));
     }},
    {"drag upwards",
     [](QWidget* target, auto point) {
         // The press lies further on in the text than the release, so the anchor ends up after the
         // caret.
         QTest::mousePress(target, Qt::LeftButton, {}, point({0.6, 0.9}));
         QTest::mouseMove(target, point({0.2, 0.1}));
         QTest::mouseRelease(target, Qt::LeftButton, {}, point({0.2, 0.1}));
     }},
    {"double click",
     [](QWidget* target, auto point) {
         QTest::mouseDClick(target, Qt::LeftButton, {}, point({0.4, 0.5}));
     }},
    {"double click and drag by words",
     [](QWidget* target, auto point) {
         // The button is still down after this, which makes the move below extend the selection by
         // whole words.
         doubleClickHeld(target, point({0.4, 0.2}));
         QTest::mouseMove(target, point({0.55, 0.7}));
         QTest::mouseRelease(target, Qt::LeftButton, {}, point({0.55, 0.7}));
     }},
    {"double click and drag back by words",
     [](QWidget* target, auto point) {
         doubleClickHeld(target, point({0.5, 0.8}));
         QTest::mouseMove(target, point({0.15, 0.3}));
         QTest::mouseRelease(target, Qt::LeftButton, {}, point({0.15, 0.3}));
     }},
    {"triple click",
     [](QWidget* target, auto point) {
         // The click after this one goes to the same point, because a press too far from the
         // double click starts a new gesture instead of completing a triple click.
         QTest::mouseDClick(target, Qt::LeftButton, {}, point({0.4, 0.5}));
         QTest::mouseClick(target, Qt::LeftButton, {}, point({0.4, 0.5}));
     }},
    {"shift and click",
     [](QWidget* target, auto point) {
         // The plain click sets the anchor; the one with Shift moves just the caret, here back
         // across the line and further down.
         QTest::mouseClick(target, Qt::LeftButton, {}, point({0.8, 0.1}));
         QTest::mouseClick(target, Qt::LeftButton, Qt::ShiftModifier, point({0.25, 0.6}));
     }},
    {"click and select with keys",
     [](QWidget* target, auto point) {
         QTest::mouseClick(target, Qt::LeftButton, {}, point({0.3, 0.2}));
         // For the text view the target is its viewport, which passes keys it does not handle up
         // to the QTextEdit, so the same calls serve both widgets.
         QTest::keyClick(target, Qt::Key_Down, Qt::ShiftModifier);
         QTest::keyClick(target, Qt::Key_Down, Qt::ShiftModifier);
         QTest::keyClick(target, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
     }},
    {"select all",
     [](QWidget* target, auto point) {
         QTest::mouseClick(target, Qt::LeftButton, {}, point({0.5, 0.5}));
         QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
     }},
};

// Every gesture on every text.
QList<std::pair<LabelText, Named>> cases() {
    QList<std::pair<LabelText, Named>> all;
    for (const LabelText& text : labelTexts) {
        for (const Named& named : gestures)
            all.append({text, named});
    }
    return all;
}

// `selected` comes from the widget itself, the other two from a clipboard, so a wrong selection
// can be told from a wrong copy.
struct Outcome {
    QString selected;
    QString text;
    QString html;
};

// Copies what `target` selected, as a person would, and reads the clipboard.
Outcome copied(QWidget* target, const QString& selected) {
    // If the key copied nothing, what the previous case left on the clipboard would otherwise pass
    // for the result.
    QApplication::clipboard()->clear();
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return {selected, data ? data->text() : QString(), data ? data->html() : QString()};
}

// Whatever the text and gesture, the label selects and copies what the text view it once
// brought selects and copies; and it brings no view.
TEST(LabelSelection, SelectsAndCopiesAsTheTextView) {
    const int interval = QApplication::doubleClickInterval();
    // A triple click is not cut short by a slow machine.
    QApplication::setDoubleClickInterval(600000);
    for (const auto& [text, named] : cases()) {
        SCOPED_TRACE(std::string(text.name) + ", " + named.name);
        Shown drawn(text.text, text.format);
        // The label's text starts at its contents rectangle, while the viewport's points below are
        // counted from its own corner.
        const QPoint origin = drawn.label->contentsRect().topLeft();
        named.gesture(drawn.label, [&](At at) { return pointIn(drawn.label, origin, at); });
        EXPECT_EQ(drawn.label->findChild<QTextEdit*>(), nullptr);
        // Read into strings before the view copies, since both sides write to the same clipboard.
        const Outcome label = copied(drawn.label, wrappingOf(drawn.label)->selectedText());

        Shown viewed(text.text, text.format);
        // The view is made from a second label, so the one under test has had nothing to do with a
        // view when it is searched for one.
        QTextEdit* view = referenceView(viewed.label, viewed.format, &viewed.window);
        view->show();
        // With different sizes the same shares would fall on different characters, and the
        // comparisons below would say nothing.
        ASSERT_EQ(view->viewport()->size(), drawn.label->contentsRect().size());
        named.gesture(view->viewport(),
                      [&](At at) { return pointIn(view->viewport(), QPoint(), at); });
        const Outcome reference = copied(view, view->textCursor().selectedText());

        // QTextCursor::selectedText() marks the end of a paragraph with U+2029, not a newline, so
        // the label's selectedText() has to do the same.
        EXPECT_EQ(label.selected, reference.selected);
        EXPECT_EQ(label.text, reference.text);
        EXPECT_EQ(label.html, reference.html);
    }
    QApplication::setDoubleClickInterval(interval);
}

struct Item {
    QString text;
    bool enabled;
    bool operator==(const Item&) const = default;
};

// The order is kept and separators are included, so comparing two lists also compares how the
// menus are arranged.
QList<Item> itemsOf(const QMenu* menu) {
    QList<Item> items;
    for (const QAction* action : menu->actions())
        items.append({action->text(), action->isEnabled()});
    return items;
}

// Looks for the object name, which does not change with the language of the visible text; null
// when no item bears it.
QAction* itemNamed(const QMenu* menu, const char* name) {
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

// The label's menu offers what the text view's offers, and its items select and copy.
TEST(LabelSelection, TheMenuOffersCopyAndSelectAllAsTheTextView) {
    const QString text = QStringLiteral("Disk space is *low* on alpha.");
    Shown viewed(text, Format::rendered);
    QTextEdit* view = referenceView(viewed.label, viewed.format, &viewed.window);
    Shown drawn(text, Format::rendered);
    // The unselected pass has to come first, because the second one selects everything and nothing
    // undoes that within the loop.
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        if (selected) {
            view->selectAll();
            QTest::mouseClick(drawn.label, Qt::LeftButton, {}, QPoint(2, 2));
            QTest::keyClick(drawn.label, Qt::Key_A, Qt::ControlModifier);
        }
        // createStandardContextMenu() hands the menu over to its caller, so it is deleted here at
        // the end of each pass.
        const std::unique_ptr<QMenu> expected(view->createStandardContextMenu());
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                                drawn.label->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(drawn.label, &event);
        // The label does not hand its menu out, so it is picked up as the open popup. This relies
        // on the event handler returning while the menu is still open.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(itemsOf(menu), itemsOf(expected.get()));
        EXPECT_EQ(drawn.label->findChild<QTextEdit*>(), nullptr);
        // An open menu would still be a popup when the next pass asks for the active one.
        menu->close();
    }

    // Everything is still selected from the last pass; the click clears that, so the selection
    // that follows is the work of the menu item alone.
    QTest::mouseClick(drawn.label, Qt::LeftButton, {}, QPoint(2, 2));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                            drawn.label->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(drawn.label, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    itemNamed(menu, "select-all")->trigger();
    menu->close();
    // Opened anew, because the first menu was made while nothing was selected.
    QApplication::sendEvent(drawn.label, &event);
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QApplication::clipboard()->clear();
    itemNamed(menu, "edit-copy")->trigger();
    menu->close();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Disk space is low on alpha."));
}

// The label draws its selection as the text view draws it, pixel for pixel.
TEST(LabelSelection, DrawsTheSelectionAsTheTextView) {
    const QString text =
        QStringLiteral("Disk space is *low* on alpha: run `df -h` and check. ").repeated(6);
    Shown drawn(text, Format::rendered);
    const QPoint origin = drawn.label->contentsRect().topLeft();
    const auto point = [&](At at) { return pointIn(drawn.label, origin, at); };
    QTest::mousePress(drawn.label, Qt::LeftButton, {}, point({0.3, 0.1}));
    QTest::mouseMove(drawn.label, point({0.6, 0.7}));
    QTest::mouseRelease(drawn.label, Qt::LeftButton, {}, point({0.6, 0.7}));
    Shown viewed(text, Format::rendered);
    // The view in a widget of its own where the label stands.
    auto* holder = new QWidget(&viewed.window);
    // The holder takes the label's exact geometry and the view is moved to where the label's
    // contents begin, so the two images have the same size and the text stands at the same place
    // in both.
    holder->setGeometry(viewed.label->geometry());
    viewed.label->hide();
    QTextEdit* view = referenceView(viewed.label, viewed.format, holder);
    view->move(viewed.label->contentsRect().topLeft());
    holder->show();
    // Taken before the view selects anything, for the last check: the two images must not be equal
    // merely because neither shows a selection.
    const QImage unselected = holder->grab().toImage();
    QTextCursor cursor = view->textCursor();
    const QString selected = wrappingOf(drawn.label)->selectedText();
    ASSERT_FALSE(selected.isEmpty());
    // The first eight characters of the selection show where it begins. The sentence is repeated
    // and indexOf() finds its first copy, so the drag above has to start within that copy.
    cursor.setPosition(int(view->toPlainText().indexOf(selected.left(8))));
    cursor.setPosition(cursor.position() + int(selected.size()), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    ASSERT_EQ(view->textCursor().selectedText(), selected);
    // Focus can change how a selection and caret are drawn, and the test gives the view none, so
    // the label gives up its own.
    drawn.label->clearFocus();
    EXPECT_EQ(drawn.label->grab().toImage(), holder->grab().toImage());
    EXPECT_NE(drawn.label->grab().toImage(), unselected);
}

// Dragging a selection past the bottom or the top edge of the view the label is in scrolls the
// view a line at a time and extends the selection with it, as a text view does, until the
// button is released.
TEST(LabelSelection, DraggingPastTheEdgeScrollsTheView) {
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    WrappingLabel* label =
        makeLabel(QStringLiteral("- a line of the answer\n").repeated(200), Format::rendered,
                  font(TextStyle::body), Theme::text(), true, column);
    layout->addWidget(label);
    area.setWidget(column);
    area.resize(width, 240);
    area.show();
    QApplication::setActiveWindow(&area);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wrappingOf(label)->complete(); }, 60000));
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Maps a point of the viewport to the label as it is scrolled at the moment of the call. Once
    // the view has moved down by 60, the same viewport point lies 60 further down in the label, so
    // a result must not be kept across a scroll.
    const auto inLabel = [&](int viewportY) {
        return label->mapFrom(area.viewport(), QPoint(40, viewportY));
    };
    QTest::mousePress(label, Qt::LeftButton, {}, inLabel(20));
    // Right after the press the caret stands where the selection is anchored.
    const int anchor = wrappingOf(label)->caretPosition();
    QTest::mouseMove(label, inLabel(area.viewport()->height() + 30));
    // The pointer is not moved again: the wait runs the event loop, and the label has to go on
    // scrolling by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() > 60; }, 5000));
    // No events run between these readings, so the bar, the caret and the mapped pointer all
    // belong to the same scroll step.
    const int scrolled = bar->value();
    const int reached = wrappingOf(label)->caretPosition();
    // The selection reaches the line under the pointer, below the view's bottom edge.
    EXPECT_EQ(reached, wrappingOf(label)->positionAt(inLabel(area.viewport()->height() + 30)));
    EXPECT_EQ(wrappingOf(label)->selectionAnchor(), anchor);
    // Thirty pixels above the view turns the scrolling round while the button is still down.
    QTest::mouseMove(label, inLabel(-30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() < scrolled - 20; }, 5000));
    EXPECT_LT(wrappingOf(label)->caretPosition(), reached);
    QTest::mouseRelease(label, Qt::LeftButton, {}, inLabel(-30));
    const int released = bar->value();
    // Events run during this wait, so scrolling that outlived the release would show as a changed
    // value.
    QTest::qWait(300);
    EXPECT_EQ(bar->value(), released);
}

// Set in the program that the test below starts on an X server of its own.
const char* const onX11 = "TARNWICK_LABEL_SELECTION_ON_X11";

// Reads what selecting alone put on the clipboard, with no copy key pressed. `selected` stays
// empty, as the caller compares just the two clipboard forms.
Outcome primarySelection() {
    const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Selection);
    return {QString(), data ? data->text() : QString(), data ? data->html() : QString()};
}

// The selection clipboard holds after each gesture what the text view put there.
TEST(LabelSelectionOnX11, FillsTheSelectionClipboardAsTheTextView) {
    if (!qEnvironmentVariableIsSet(onX11))
        GTEST_SKIP() << "runs on an X server of its own, started by the test below";
    // An assertion and not a skip: this process was started on an X server for the very purpose of
    // having this clipboard.
    ASSERT_TRUE(QApplication::clipboard()->supportsSelection());
    // Not put back, as the process started for this test runs no other.
    QApplication::setDoubleClickInterval(600000);
    for (const auto& [text, named] : cases()) {
        SCOPED_TRACE(std::string(text.name) + ", " + named.name);
        // Cleared before each side's turn, so that a gesture which fills nothing reads as empty
        // and not as the previous result.
        QApplication::clipboard()->clear(QClipboard::Selection);
        Shown drawn(text.text, text.format, false);
        const QPoint origin = drawn.label->contentsRect().topLeft();
        named.gesture(drawn.label, [&](At at) { return pointIn(drawn.label, origin, at); });
        const Outcome label = primarySelection();

        QApplication::clipboard()->clear(QClipboard::Selection);
        Shown viewed(text.text, text.format, false);
        QTextEdit* shownView = referenceView(viewed.label, viewed.format, &viewed.window);
        shownView->show();
        QWidget* view = shownView->viewport();
        named.gesture(view, [&](At at) { return pointIn(view, QPoint(), at); });
        const Outcome reference = primarySelection();

        EXPECT_EQ(label.text, reference.text);
        EXPECT_EQ(label.html, reference.html);
    }
}

TEST(LabelSelection, FillsTheSelectionClipboardAsTheTextViewOnX11) {
    // No value means that no server could be started, which skips the test; a run that started but
    // did not finish is a failure.
    const std::optional<RerunOnX11> rerun =
        rerunOnX11(QStringLiteral("LabelSelectionOnX11.*"), onX11);
    if (!rerun)
        GTEST_SKIP() << "no X server to start";
    ASSERT_TRUE(rerun->finished) << rerun->output.toStdString();
    EXPECT_EQ(rerun->exitCode, 0) << rerun->output.toStdString();
    // A run whose only test was skipped, or whose filter matched none, also exits with 0, so the
    // count of passed tests is checked as well.
    EXPECT_TRUE(rerun->output.contains("[  PASSED  ] 1 test")) << rerun->output.toStdString();
}

// The words of rendered text, found among the characters around a position, are the words a
// text view finds in the whole text, wherever the position is.
TEST(LabelSelection, WordsAreTheTextViewsWords) {
    struct Case {
        const char* name;
        QString source;
        QList<int> positions; // every position when empty
    };
    const QString longRun = QStringLiteral("ab").repeated(10000);
    // The positions given for the long runs lie around their edges and deep inside. After "start "
    // the run covers 6 up to 20006, hence 5, 6, 20005 and 20006; between the two runs the full
    // stop is at 20000, and 40001 is the end of the text.
    const Case cases[] = {
        {"words and spaces", QStringLiteral("  Disk space  is low.  "), {}},
        {"separators", QStringLiteral("a...b,,c -- d/e: f; (g) [h] x=y+z 'q' \"r\" ~u|v"), {}},
        {"lines", QStringLiteral("- first\n- second *item*\n\n  last `a-b`"), {}},
        {"other scripts", QStringLiteral("abc日本語def Диск заполнен 😀😀 x"), {}},
        {"a long run",
         QStringLiteral("start ") + longRun + QStringLiteral(" end"),
         {0, 3, 5, 6, 7, 4100, 9000, 10006, 20004, 20005, 20006, 20009}},
        {"a long run with separators",
         longRun + u'.' + longRun,
         {0, 10000, 19999, 20000, 20001, 30000, 40001}},
    };
    for (const Case& tested : cases) {
        SCOPED_TRACE(tested.name);
        // Both sides grow from the same source: the document from its HTML, the label's text from
        // the styled form, so a position means the same character in each.
        const QString html = renderedHtml(tested.source);
        const auto styled = std::make_shared<const StyledText>(rendered(tested.source));
        const SelectableText text(styled, QString(), QFont());
        QTextDocument document;
        document.setHtml(html);
        QList<int> positions = tested.positions;
        for (int position = 0; positions.isEmpty() && position <= text.size(); ++position)
            positions.append(position);
        for (const int position : std::as_const(positions)) {
            SCOPED_TRACE(position);
            QTextCursor cursor(&document);
            cursor.setPosition(position);
            cursor.select(QTextCursor::WordUnderCursor);
            const SelectableText::Range word = text.wordAt(position);
            EXPECT_EQ(word.start, cursor.selectionStart());
            EXPECT_EQ(word.end, cursor.selectionEnd());

            // Selecting the word moved the cursor, so it is set back before the second comparison,
            // which also drops the selection.
            cursor.setPosition(position);
            const std::optional<SelectableText::Range> around = text.wordAround(position);
            // wordAround() is measured against two moves, to the start of the word and from there
            // to its end. If either cannot be made, the label's text must report no word.
            const bool started = cursor.movePosition(QTextCursor::StartOfWord);
            // Kept before the next move takes the same cursor on to the end of the word.
            const int start = cursor.position();
            const bool ended = started && cursor.movePosition(QTextCursor::EndOfWord);
            ASSERT_EQ(around.has_value(), ended);
            if (around) {
                EXPECT_EQ(around->start, start);
                EXPECT_EQ(around->end, cursor.position());
            }
        }
    }
}

} // namespace
} // namespace tarnwick
