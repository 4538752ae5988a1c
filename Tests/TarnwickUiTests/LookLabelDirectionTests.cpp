#include "ShownText.h"
#include "SideBySide.h"
#include "TarnwickApp/Assistant/Labels.h"

#include <QApplication>
#include <QKeySequence>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Texts whose lines read in different directions, as questions, answers and evidence hold
// them: each is shown by a label and by a text view given the same plain text.
struct Mixed {
    const char* name;
    QString text;
    Format format;
};

const Mixed mixedTexts[] = {
    {"a sign after a right-to-left line", QStringLiteral("Translate שלום\n-5 apples"),
     Format::plain},
    {"an English answer starting with a Hebrew word",
     QStringLiteral("שלום means hello.\nThe disk is full.\nRun df -h now."), Format::rendered},
    {"numbers and signs after a right-to-left line",
     QStringLiteral("כמה מקום נשאר?\n12.5% (3) +4 -7\n#1: ok"), Format::plain},
    {"a right-to-left answer with an English command",
     QStringLiteral("הדיסק מלא.\nהפעל df -h ובדוק שוב.\nrm -rf /tmp/x 2>/dev/null אחר כך."),
     Format::rendered},
    {"right-to-left lines between English ones",
     QStringLiteral("First line.\nשורה שנייה, 42.\n\n(third) line"), Format::rendered},
    {"a long mixed paragraph over window cuts",
     QStringLiteral("word שלום 123 456 א ").repeated(600), Format::rendered},
    {"long mixed lines over window cuts",
     QStringLiteral("abc שלום, 12 - 3 = 9.\n").repeated(300) + QStringLiteral("end"),
     Format::plain},
};

// Where the label draws a caret at `position`, relative to its text, and where the view does.
QRect labelCaret(const SideBySide& shown, int position) {
    return wrappingOf(shown.label)
        ->caretRect(position)
        .translated(-shown.label->contentsRect().topLeft());
}

QRect viewCaret(const SideBySide& shown, int position) {
    QTextCursor cursor(shown.view->document());
    cursor.setPosition(position);
    return shown.view->cursorRect(cursor);
}

// Every character stands where the text view draws it, in the order the view draws the
// characters of each line, and each line is as wide.
TEST(LabelDirection, LinesAreDrawnAsInTheTextView) {
    for (const Mixed& mixed : mixedTexts) {
        SCOPED_TRACE(mixed.name);
        SideBySide shown(mixed.text, mixed.format, Format::plain);
        const WrappingLabel* label = wrappingOf(shown.label);
        ASSERT_EQ(label->characterCount(), shown.view->document()->characterCount() - 1);
        QList<int> wrapped;
        for (const LaidOutText::Line& line : label->lines()) {
            if (line.start > 0 && label->characters()[line.start - 1] != QChar::LineSeparator)
                wrapped.append(line.start);
        }
        for (int position = 0; position <= label->characterCount(); ++position) {
            SCOPED_TRACE(position);
            // Where a line wraps, the caret is as much at the end of the line above as at the
            // start of its own, and the view picks its x from the text on both.
            if (wrapped.contains(position))
                continue;
            const QRect drawn = labelCaret(shown, position);
            const QRect expected = viewCaret(shown, position);
            // The label rounds to whole pixels down, the view to the nearest.
            ASSERT_NEAR(drawn.left(), expected.left(), 1);
            ASSERT_EQ(drawn.top(), expected.top());
        }
        EXPECT_EQ(shown.label->height(), shown.view->height());
    }
}

using K = QKeySequence;

struct Press {
    QKeySequence::StandardKey key;
    int times;
};

const Press presses[] = {
    {K::MoveToNextChar, 120},    {K::MoveToNextLine, 60},     {K::MoveToEndOfLine, 1},
    {K::MoveToPreviousChar, 30}, {K::MoveToStartOfLine, 1},   {K::MoveToNextWord, 40},
    {K::MoveToNextLine, 300},    {K::MoveToPreviousWord, 25}, {K::MoveToPreviousLine, 20},
    {K::MoveToEndOfDocument, 1}, {K::MoveToPreviousChar, 40}, {K::MoveToPreviousLine, 300},
    {K::SelectNextLine, 3},      {K::SelectEndOfLine, 1},     {K::MoveToStartOfDocument, 1},
};

// Whatever the keys, the label's caret goes where the view's cursor goes, each line moved in
// in its own direction, also across the cuts of a long text.
TEST(LabelDirection, KeysMoveAsInTheTextView) {
    for (const Mixed& mixed : mixedTexts) {
        SCOPED_TRACE(mixed.name);
        SideBySide shown(mixed.text, mixed.format, Format::plain);
        const WrappingLabel* label = wrappingOf(shown.label);
        QWidget* targets[] = {shown.label, shown.view};
        for (QWidget* target : targets)
            QTest::keyClick(target, Qt::Key_Home, Qt::ControlModifier);
        for (const Press& press : presses) {
            const QKeySequence key = QKeySequence::keyBindings(press.key).value(0);
            ASSERT_FALSE(key.isEmpty());
            for (int time = 0; time < press.times; ++time) {
                SCOPED_TRACE(key.toString().toStdString() + " " + std::to_string(time));
                for (QWidget* target : targets)
                    QTest::keyClick(target, key[0].key(), key[0].keyboardModifiers());
                const QTextCursor cursor = shown.view->textCursor();
                ASSERT_EQ(label->caretPosition(), cursor.position());
                ASSERT_EQ(label->selectionAnchor(), cursor.anchor());
            }
        }
    }
}

// A triple click selects the line clicked, as in the text view, whichever way the line reads.
TEST(LabelDirection, TripleClickSelectsTheLine) {
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(600000);
    for (const Mixed& mixed : mixedTexts) {
        SCOPED_TRACE(mixed.name);
        SideBySide shown(mixed.text, mixed.format, Format::plain);
        const QString& characters = wrappingOf(shown.label)->characters();
        const int second = int(characters.indexOf(QChar::LineSeparator)) + 2;
        const QRect labelAt =
            labelCaret(shown, second).translated(shown.label->contentsRect().topLeft());
        const QRect viewAt = viewCaret(shown, second);
        QTest::mouseDClick(shown.label, Qt::LeftButton, {}, labelAt.center());
        QTest::mouseClick(shown.label, Qt::LeftButton, {}, labelAt.center());
        QTest::mouseDClick(shown.view->viewport(), Qt::LeftButton, {}, viewAt.center());
        QTest::mouseClick(shown.view->viewport(), Qt::LeftButton, {}, viewAt.center());
        EXPECT_EQ(wrappingOf(shown.label)->selectedText(), shown.view->textCursor().selectedText());
    }
    QApplication::setDoubleClickInterval(interval);
}

} // namespace
} // namespace tarnwick
