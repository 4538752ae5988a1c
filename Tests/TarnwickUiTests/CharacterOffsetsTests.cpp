#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/CharacterOffsets.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct OffsetsCase {
    const char* name;
    QString text;
};

const QList<OffsetsCase> offsetsCases{
    {"empty", QString()},
    {"no pairs", QStringLiteral("plain ascii, \u00e9t\u00e9 \u05e9\u05dc\u05d5\u05dd")},
    {"pairs first", QStringLiteral("\U0001F600\U0001F600 abc")},
    {"pairs last", QStringLiteral("abc \U0001F680")},
    {"pairs apart", QStringLiteral("a\U0001F600b\U00010348c\U0001F680")},
    {"lone surrogates", QStringLiteral("a") + QChar(0xD800) + u'b' + QChar(0xDC00) + QChar(0xD83D)},
};

// Counted in characters as a person counts them: each code point of the text one character,
// a lone surrogate too.
TEST(CharacterOffsets, CountCodePointsBothWays) {
    for (const OffsetsCase& each : offsetsCases) {
        SCOPED_TRACE(each.name);
        const CharacterOffsets offsets(each.text);
        const QList<uint> characters = each.text.toUcs4();
        ASSERT_EQ(offsets.characterCount(), characters.size());
        for (int character = 0; character <= int(characters.size()); ++character) {
            SCOPED_TRACE(character);
            const int units =
                int(QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()),
                                      character)
                        .size());
            EXPECT_EQ(offsets.toUnits(character), units);
            EXPECT_EQ(offsets.toCharacters(units), character);
            // Inside a pair is the pair's character.
            if (character < characters.size() && QChar::requiresSurrogates(characters[character])) {
                EXPECT_EQ(offsets.toCharacters(units + 1), character);
            }
        }
        EXPECT_EQ(offsets.toUnits(-3), 0);
        EXPECT_EQ(offsets.toUnits(int(characters.size()) + 5), int(each.text.size()));
    }
}

// What assistive technology reads of a selectable text holding emoji, in characters: the count,
// ranges, the caret and the selection, each character's part and its box as wide as it is drawn.
TEST(CharacterOffsets, TheTextInterfaceAnswersInCharacters) {
    const QString text = QStringLiteral("\U0001F600\U0001F600 abc");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    WrappingLabel* label =
        makeLabel(text, Format::plain, font(TextStyle::body), Theme::text(), true, &window);
    layout->addWidget(label);
    window.resize(320, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAccessibleTextInterface* read = QAccessible::queryAccessibleInterface(label)->textInterface();
    ASSERT_NE(read, nullptr);

    EXPECT_EQ(read->characterCount(), 6);
    EXPECT_EQ(read->text(0, 3), text.left(5));
    EXPECT_EQ(read->text(3, 6), QStringLiteral("abc"));
    QTest::keyClick(label, Qt::Key_Right);
    QTest::keyClick(label, Qt::Key_Right);
    EXPECT_EQ(read->cursorPosition(), 2);
    read->setSelection(0, 1, 4);
    int start = -1, end = -1;
    read->selection(0, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 4));
    EXPECT_EQ(label->selectedText(), text.mid(2, 4));
    read->setCursorPosition(1);
    EXPECT_EQ(label->caretPosition(), 2);
    EXPECT_EQ(read->textAtOffset(1, QAccessible::CharBoundary, &start, &end), text.mid(2, 2));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 2));
    EXPECT_EQ(read->textAtOffset(4, QAccessible::WordBoundary, &start, &end),
              QStringLiteral("abc"));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(3, 6));
    for (int offset = 0; offset < 6; ++offset) {
        SCOPED_TRACE(offset);
        const QRect box = read->characterRect(offset);
        EXPECT_GT(box.width(), 1);
        EXPECT_EQ(read->offsetAtPoint(QPoint(box.left() + 1, box.center().y())), offset);
    }
}

} // namespace
} // namespace tarnwick
