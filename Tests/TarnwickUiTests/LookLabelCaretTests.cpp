#include "LabelTexts.h"
#include "ShownText.h"
#include "SideBySide.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/Rendered.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeySequence>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

constexpr int width = 360;

// A point at a share of a widget's width and height.
QPoint pointAt(const QWidget* target, qreal x, qreal y) {
    return {int(x * (target->width() - 2)) + 1, int(y * (target->height() - 2)) + 1};
}

// Where a click on `target` goes: a text view takes clicks in its viewport.
QWidget* clickedIn(QWidget* target) {
    auto* view = qobject_cast<QTextEdit*>(target);
    return view ? view->viewport() : target;
}

struct Start {
    const char* name;
    qreal x;
    qreal y;
};

const Start starts[] = {{"top", 0.02, 0.01}, {"middle", 0.45, 0.5}, {"bottom", 0.97, 0.99}};

// Keys a person presses, each the given number of times.
struct Press {
    QKeySequence::StandardKey key;
    int times = 1;
};

struct Sequence {
    const char* name;
    QList<Press> presses;
};

using K = QKeySequence;

const Sequence sequences[] = {
    {"next character", {{K::MoveToNextChar}}},
    {"next characters", {{K::MoveToNextChar, 40}}},
    {"previous characters", {{K::MoveToPreviousChar, 40}}},
    {"next words", {{K::MoveToNextWord, 12}}},
    {"previous words", {{K::MoveToPreviousWord, 12}}},
    {"line down", {{K::MoveToNextLine}}},
    {"lines down", {{K::MoveToNextLine, 45}}},
    {"lines up", {{K::MoveToPreviousLine, 45}}},
    {"down and up keep the x", {{K::MoveToNextLine, 3}, {K::MoveToPreviousLine, 2}}},
    {"start of line", {{K::MoveToStartOfLine}}},
    {"end of line", {{K::MoveToEndOfLine}}},
    {"end of line and down", {{K::MoveToEndOfLine}, {K::MoveToNextLine, 2}}},
    {"page down", {{K::MoveToNextPage}}},
    {"page up", {{K::MoveToPreviousPage}}},
    {"start of text", {{K::MoveToStartOfDocument}}},
    {"end of text", {{K::MoveToEndOfDocument}}},
    {"select next characters", {{K::SelectNextChar, 40}}},
    {"select previous characters", {{K::SelectPreviousChar, 40}}},
    {"select next words", {{K::SelectNextWord, 12}}},
    {"select previous words", {{K::SelectPreviousWord, 12}}},
    {"select lines down", {{K::SelectNextLine, 45}}},
    {"select lines up", {{K::SelectPreviousLine, 45}}},
    {"select to start of line", {{K::SelectStartOfLine}}},
    {"select to end of line", {{K::SelectEndOfLine}}},
    {"select a page down", {{K::SelectNextPage}}},
    {"select a page up", {{K::SelectPreviousPage}}},
    {"select to start", {{K::SelectStartOfDocument}}},
    {"select to end", {{K::SelectEndOfDocument}}},
    {"select, then the next character", {{K::SelectNextLine, 3}, {K::MoveToNextChar}}},
    {"select, then the previous character", {{K::SelectPreviousWord, 3}, {K::MoveToPreviousChar}}},
    {"select, then a line down", {{K::SelectNextWord, 2}, {K::MoveToNextLine}}},
    {"select to end, then a line up", {{K::SelectEndOfDocument}, {K::SelectPreviousLine, 3}}},
    {"select a page, then a page back", {{K::SelectNextPage}, {K::MoveToPreviousPage}}},
};

struct Caret {
    int position;
    int anchor;
    QString selected;
    bool operator==(const Caret&) const = default;
};

void PrintTo(const Caret& caret, std::ostream* out) {
    *out << "position " << caret.position << ", anchor " << caret.anchor << ", selected \""
         << caret.selected.left(60).toStdString() << "\"";
}

void press(QWidget* target, const QList<Press>& presses) {
    for (const Press& pressed : presses) {
        const QKeySequence key = QKeySequence::keyBindings(pressed.key).value(0);
        ASSERT_FALSE(key.isEmpty());
        for (int time = 0; time < pressed.times; ++time)
            QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
    }
}

// Whatever the text, the place and the keys, the label's caret and selection end where a
// text view's cursor does, and the label brings no view for them.
TEST(LabelCaret, KeysMoveTheCaretAsInTheTextView) {
    for (const LabelText& text : labelTexts) {
        SideBySide shown(text.text, text.format);
        const WrappingLabel* label = wrappingOf(shown.label);
        for (const Start& start : starts) {
            for (const Sequence& sequence : sequences) {
                SCOPED_TRACE(std::string(text.name) + ", from the " + start.name + ", " +
                             sequence.name);
                for (QWidget* target :
                     {static_cast<QWidget*>(shown.label), static_cast<QWidget*>(shown.view)}) {
                    QWidget* clicked = clickedIn(target);
                    QTest::mouseClick(clicked, Qt::LeftButton, {}, pointAt(clicked, 0.5, 0.5));
                    QTest::mouseClick(clicked, Qt::LeftButton, {},
                                      pointAt(clicked, start.x, start.y));
                    press(target, sequence.presses);
                }
                const QTextCursor cursor = shown.view->textCursor();
                EXPECT_EQ((Caret{label->caretPosition(), label->selectionAnchor(),
                                 label->selectedText()}),
                          (Caret{cursor.position(), cursor.anchor(), cursor.selectedText()}));
                EXPECT_EQ(shown.label->findChild<QTextEdit*>(), nullptr);
            }
        }
    }
}

// The characters and words a key moves over are the view's in any script and among any
// separators, from either end of the text, and the arrows go the other way in a text that
// reads from right to left.
TEST(LabelCaret, CharactersAndWordsAreTheTextViewsAnywhere) {
    const QString texts[] = {
        QStringLiteral("a.b,c?d!e@f#g$h:i;j-k<l>m[n]o(p)q{r}s=t/u+v%w&x^y*z'A\"B`C~D|E\\F _G"),
        QStringLiteral("Диск заполнен; 日本語 text, e\u0301e\u0301 and 🇩🇪🇫🇷 flags 😀."),
        QStringLiteral("  spaced   out\u00a0words\tand tabs  "),
        QStringLiteral("שלום עולם, the disk is full: דיסק 42."),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        SideBySide shown(text, Format::plain);
        const WrappingLabel* label = wrappingOf(shown.label);
        const int size = int(text.size());
        for (const QKeySequence::StandardKey key :
             {K::MoveToNextChar, K::MoveToNextWord, K::MoveToPreviousChar, K::MoveToPreviousWord}) {
            for (const QKeySequence::StandardKey from :
                 {K::MoveToStartOfDocument, K::MoveToEndOfDocument}) {
                for (QWidget* target :
                     {static_cast<QWidget*>(shown.label), static_cast<QWidget*>(shown.view)}) {
                    QTest::mouseClick(clickedIn(target), Qt::LeftButton, {},
                                      pointAt(clickedIn(target), 0.5, 0.5));
                    press(target, {{from}});
                }
                for (int step = 0; step < size; ++step) {
                    SCOPED_TRACE(step);
                    press(shown.label, {{key}});
                    press(shown.view, {{key}});
                    ASSERT_EQ(label->caretPosition(), shown.view->textCursor().position());
                }
            }
        }
    }
}

// Questions and answers alike are a paragraph a line.
const LabelText directedTexts[] = {
    {"left to right", QStringLiteral("Is the disk full on alpha?\nRun df now."), Format::plain},
    {"right to left", QStringLiteral("האם הדיסק מלא?\nבדוק את השרת עכשיו."), Format::plain},
    {"paragraphs of both",
     QStringLiteral("Is the disk full?\nהאם הדיסק מלא בשרת alpha?\n42\nyes, it is"), Format::plain},
    {"right to left answer", QStringLiteral("הדיסק *כמעט* מלא, run `df -h` עכשיו.\n- בדוק"),
     Format::rendered},
    {"left to right answer with words of both", QStringLiteral("Disk דיסק is *full* מלא."),
     Format::rendered},
};

// Each paragraph is drawn, aligned and keyed in its own direction: the first and last
// characters stand where the text view draws them, and the caret goes where its cursor goes,
// key after key.
TEST(LabelCaret, EachParagraphReadsInItsOwnDirection) {
    const QList<QKeySequence::StandardKey> keys{
        K::MoveToNextChar,     K::MoveToNextChar,       K::MoveToNextWord,
        K::MoveToEndOfLine,    K::MoveToPreviousChar,   K::MoveToNextLine,
        K::MoveToNextChar,     K::MoveToStartOfLine,    K::MoveToNextLine,
        K::MoveToPreviousWord, K::MoveToEndOfLine,      K::MoveToPreviousLine,
        K::SelectNextChar,     K::SelectPreviousWord,   K::MoveToEndOfDocument,
        K::MoveToPreviousChar, K::MoveToStartOfDocument};
    for (const LabelText& text : directedTexts) {
        SCOPED_TRACE(text.name);
        SideBySide shown(text.text, text.format);
        const WrappingLabel* label = wrappingOf(shown.label);
        const auto viewCaret = [&](int position) {
            QTextCursor cursor(shown.view->document());
            cursor.setPosition(position);
            return shown.view->cursorRect(cursor);
        };
        const int size = shown.view->document()->characterCount() - 1;
        for (const int position : {0, 1, size - 1, size}) {
            SCOPED_TRACE(position);
            EXPECT_NEAR(label->caretRect(position).left(), viewCaret(position).left(), 1);
            EXPECT_EQ(label->caretRect(position).top(), viewCaret(position).top());
        }
        for (QWidget* target :
             {static_cast<QWidget*>(shown.label), static_cast<QWidget*>(shown.view)}) {
            target->setFocus(Qt::TabFocusReason);
            press(target, {{K::MoveToStartOfDocument}});
        }
        for (qsizetype step = 0; step < keys.size(); ++step) {
            SCOPED_TRACE(step);
            press(shown.label, {{keys[step]}});
            press(shown.view, {{keys[step]}});
            const QTextCursor cursor = shown.view->textCursor();
            ASSERT_EQ(
                (Caret{label->caretPosition(), label->selectionAnchor(), label->selectedText()}),
                (Caret{cursor.position(), cursor.anchor(), cursor.selectedText()}));
            EXPECT_NEAR(label->caretRect(cursor.position()).left(), shown.view->cursorRect().left(),
                        1);
        }
    }
}

// The keyboard focus given to a long answer and caret keys in it leave the label drawing its own
// text.
TEST(LabelCaret, TheKeyboardInALongAnswerBringsNoView) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    WrappingLabel* label =
        makeLabel(QStringLiteral("An answer line with *emphasis*. ").repeated(8000),
                  Format::rendered, font(TextStyle::body), Theme::text(), true, &window);
    layout->addWidget(label);
    window.resize(width, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wrappingOf(label)->rendering(); }, 60000));
    label->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(label->hasFocus());
    press(label, {{K::SelectNextWord, 3}, {K::SelectNextLine, 2}, {K::SelectEndOfDocument}});
    EXPECT_EQ(label->findChild<QTextEdit*>(), nullptr);
    EXPECT_EQ(label->findChild<QTextEdit*>(), nullptr);
    EXPECT_EQ(wrappingOf(label)->caretPosition(), int(renderedText(label->text())->text.size()));
}

// Keys that go beyond the part of a long answer laid out so far leave the caret on the text,
// and once it is laid out the keys move as in the text view.
TEST(LabelCaret, KeysInATextStillBeingLaidOut) {
    const QString text = QStringLiteral("- a short line\n").repeated(40000);
    QWidget window;
    WrappingLabel* label =
        makeLabel(text, Format::rendered, font(TextStyle::body), Theme::text(), true, &window);
    window.resize(width, 400);
    label->setGeometry(0, 0, width, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wrappingOf(label)->rendering(); }, 60000));
    label->setFocus(Qt::TabFocusReason);
    const WrappingLabel* wrapping = wrappingOf(label);
    const int size = int(renderedText(label->text())->text.size());
    press(label, {{K::SelectEndOfDocument}});
    EXPECT_EQ(wrapping->caretPosition(), size);
    press(label, {{K::SelectPreviousLine, 3},
                  {K::MoveToEndOfLine},
                  {K::MoveToPreviousWord, 2},
                  {K::MoveToNextPage},
                  {K::MoveToNextLine, 5},
                  {K::SelectPreviousPage}});
    EXPECT_GE(wrapping->caretPosition(), 0);
    EXPECT_LE(wrapping->caretPosition(), size);
    EXPECT_LE(wrapping->selectionAnchor(), size);

    ASSERT_TRUE(QTest::qWaitFor([&] { return wrapping->complete(); }, 120000));
    press(label, {{K::MoveToEndOfDocument}, {K::MoveToPreviousLine, 2}, {K::MoveToEndOfLine}});
    // Two lines up from the empty last line, the end of the last line but one: before its
    // line break, the last line's 15 characters and its own break.
    EXPECT_EQ(wrapping->caretPosition(), size - 16);
    // A page up keeps the x of the end of that line, on the first line; a page down with shift
    // selects from there to the empty last line.
    press(label, {{K::MoveToPreviousPage}, {K::SelectNextPage}});
    EXPECT_EQ(wrapping->selectionAnchor(), int(QStringLiteral("• a short line").size()));
    EXPECT_EQ(wrapping->caretPosition(), size);
}

// The focused label draws its caret as the text view draws its cursor, with a selection and
// without, pixel for pixel; and none without the focus.
TEST(LabelCaret, DrawsTheCaretAsTheTextView) {
    const QString text =
        QStringLiteral("Disk space is *low* on alpha: run `df -h` and check. ").repeated(6);
    SideBySide shown(text, Format::rendered);
    auto* holder = new QWidget(&shown.window);
    holder->setGeometry(shown.view->geometry());
    shown.view->setParent(holder);
    shown.view->move(0, 0);
    holder->show();
    shown.view->show();
    const auto grabbed = [](QWidget* widget) { return widget->grab().toImage(); };
    for (const Sequence& sequence :
         {Sequence{"caret", {{K::MoveToNextWord, 7}, {K::MoveToNextLine, 2}}},
          Sequence{"selection", {{K::MoveToNextWord, 3}, {K::SelectNextLine, 2}}},
          Sequence{"end", {{K::MoveToEndOfDocument}}}}) {
        SCOPED_TRACE(sequence.name);
        for (QWidget* target :
             {static_cast<QWidget*>(shown.label), static_cast<QWidget*>(shown.view)}) {
            target->setFocus(Qt::TabFocusReason);
            press(target, {{K::MoveToStartOfDocument}});
            press(target, sequence.presses);
        }
        shown.label->setFocus();
        const QImage label = grabbed(shown.label);
        shown.view->setFocus();
        const QImage view = grabbed(holder);
        EXPECT_EQ(label, view);
        shown.view->clearFocus();
        EXPECT_NE(grabbed(holder), view);
        shown.label->setFocus();
        shown.label->clearFocus();
        EXPECT_NE(grabbed(shown.label), label);
    }
}

// A scroll area that places its column as the transcript does: in its viewport, moved up by
// what its scroll bar says.
class ScrolledColumn : public QAbstractScrollArea {
public:
    explicit ScrolledColumn(QWidget* column) : column_(column) {
        column_->setParent(viewport());
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    void arrange() {
        const int height = column_->heightForWidth(viewport()->width());
        column_->setGeometry(0, -verticalScrollBar()->value(), viewport()->width(), height);
        verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
    void scrollContentsBy(int, int) override { arrange(); }

private:
    QWidget* column_;
};

// In a scroll area of either kind, the transcript's among them, the caret moved by keys stays
// in sight.
TEST(LabelCaret, TheScrollAreaKeepsTheCaretInSight) {
    for (const bool transcriptLike : {false, true}) {
        SCOPED_TRACE(transcriptLike);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        WrappingLabel* label =
            makeLabel(QStringLiteral("- a line of the answer\n").repeated(300), Format::rendered,
                      font(TextStyle::body), Theme::text(), true, column);
        layout->addWidget(label);
        std::unique_ptr<QAbstractScrollArea> scrolled;
        if (transcriptLike) {
            scrolled = std::make_unique<ScrolledColumn>(column);
        } else {
            auto* scrollArea = new QScrollArea;
            scrollArea->setWidget(column);
            scrollArea->setWidgetResizable(true);
            scrolled.reset(scrollArea);
        }
        QAbstractScrollArea& area = *scrolled;
        area.resize(width, 300);
        area.show();
        QApplication::setActiveWindow(&area);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
        if (transcriptLike)
            static_cast<ScrolledColumn&>(area).arrange();
        label->setFocus(Qt::TabFocusReason);
        // The scroll bar that comes with the text narrows the label: the keys are for the text
        // laid out whole at its final width, as a busy machine may not have it yet.
        QTest::qWait(50);
        ASSERT_TRUE(QTest::qWaitFor([&] { return wrappingOf(label)->complete(); }, 60000));
        const auto caretShown = [&] {
            const QPoint caret = label->mapTo(area.viewport(), label->contentsRect().topLeft());
            const int line = label->fontMetrics().lineSpacing();
            const int lines = int(wrappingOf(label)->lines().size());
            const int position = wrappingOf(label)->caretPosition();
            int index = 0;
            while (index + 1 < lines && wrappingOf(label)->lines()[index + 1].start <= position)
                ++index;
            const int top = caret.y() + index * line;
            return top >= 0 && top + line <= area.viewport()->height();
        };
        press(label, {{K::MoveToNextLine, 60}});
        EXPECT_GT(area.verticalScrollBar()->value(), 0);
        EXPECT_TRUE(caretShown());
        press(label, {{K::MoveToEndOfDocument}});
        EXPECT_TRUE(caretShown());
        press(label, {{K::MoveToPreviousLine, 40}});
        EXPECT_TRUE(caretShown());
        press(label, {{K::MoveToStartOfDocument}});
        EXPECT_TRUE(caretShown());
        EXPECT_LT(area.verticalScrollBar()->value(),
                  label->y() + label->fontMetrics().lineSpacing());
    }
}

// A caret sent by a key beyond the part of a long answer laid out so far is drawn and brought
// into sight once the text is laid out that far; a page down lands on a line laid out and
// shows at once.
TEST(LabelCaret, ACaretBeyondTheLaidOutPartIsShownOnceLaidOut) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    WrappingLabel* label =
        makeLabel(QStringLiteral("- a line of a long answer\n").repeated(20000), Format::rendered,
                  font(TextStyle::body), Theme::text(), true, column);
    layout->addWidget(label);
    QScrollArea area;
    area.setWidget(column);
    area.setWidgetResizable(true);
    area.resize(width, 300);
    area.show();
    QApplication::setActiveWindow(&area);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wrappingOf(label)->rendering(); }, 60000));
    label->setFocus(Qt::TabFocusReason);
    const WrappingLabel* wrapping = wrappingOf(label);
    const auto caretShown = [&] {
        const QRect caret = wrapping->caretRect(wrapping->caretPosition());
        return !caret.isNull() &&
               area.viewport()->rect().contains(
                   QRect(label->mapTo(area.viewport(), caret.topLeft()), caret.size()));
    };
    for (const Sequence& sequence : {Sequence{"end of text", {{K::MoveToEndOfDocument}}},
                                     Sequence{"page down", {{K::MoveToNextPage}}},
                                     Sequence{"select to end", {{K::SelectEndOfDocument}}}}) {
        SCOPED_TRACE(sequence.name);
        press(label, {{K::MoveToStartOfDocument}});
        ASSERT_TRUE(QTest::qWaitFor(caretShown, 5000));
        label->setFont(font(TextStyle::callout));
        label->setFont(font(TextStyle::body));
        ASSERT_FALSE(wrapping->complete());
        press(label, sequence.presses);
        EXPECT_TRUE(QTest::qWaitFor(caretShown, 60000));
    }
}

} // namespace
} // namespace tarnwick
