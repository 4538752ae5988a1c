#include "TarnwickApp/Text/DrawnTextAccessible.h"

#include "TarnwickApp/Text/WrappingLabel.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace tarnwick {
namespace {

// Characters read on either side of an offset for its character, word or sentence: a part of
// the text, never the whole of a long one; longer only to take in the rest of a word, up to a
// word of this many characters.
constexpr int partRead = 1024;
constexpr int longestWord = 64 * 1024;

enum class Side { before, at, after };

} // namespace

DrawnTextAccessible::DrawnTextAccessible(WrappingLabel* label)
    : QAccessibleWidget(label, QAccessible::StaticText) {}

WrappingLabel* DrawnTextAccessible::label() const {
    return static_cast<WrappingLabel*>(widget());
}

bool DrawnTextAccessible::readAsText() const {
    return label()->isSelectable();
}

QAccessible::Role DrawnTextAccessible::role() const {
    return readAsText() ? QAccessible::EditableText : QAccessible::StaticText;
}

QString DrawnTextAccessible::text(QAccessible::Text kind) const {
    QString text;
    if (kind == QAccessible::Name) {
        text = widget()->accessibleName();
        if (text.isEmpty() && !readAsText())
            text = label()->spokenText();
    }
    return text.isEmpty() ? QAccessibleWidget::text(kind) : text;
}

QAccessible::State DrawnTextAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    if (readAsText()) {
        state.multiLine = true;
        state.selectableText = true;
    }
    return state;
}

void* DrawnTextAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface && readAsText())
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::ImageInterface && !readAsText())
        return static_cast<QAccessibleImageInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString DrawnTextAccessible::imageDescription() const {
    return widget()->toolTip();
}

const CharacterOffsets& DrawnTextAccessible::offsets() const {
    const QString& shown = label()->characters();
    if (indexed_.constData() != shown.constData() || indexed_.size() != shown.size()) {
        indexed_ = shown;
        offsets_ = CharacterOffsets(shown);
    }
    return offsets_;
}

QString DrawnTextAccessible::inCharacters(const QString& text, int* start, int* end) const {
    if (*start >= 0)
        *start = characters(*start);
    if (*end >= 0)
        *end = characters(*end);
    return text;
}

void DrawnTextAccessible::selection(int index, int* start, int* end) const {
    *start = *end = 0;
    if (index == 0 && label()->hasSelectedText()) {
        *start = characters(std::min(label()->selectionAnchor(), label()->caretPosition()));
        *end = characters(std::max(label()->selectionAnchor(), label()->caretPosition()));
    }
}

int DrawnTextAccessible::selectionCount() const {
    return label()->hasSelectedText() ? 1 : 0;
}

void DrawnTextAccessible::addSelection(int start, int end) {
    setSelection(0, start, end);
}

void DrawnTextAccessible::removeSelection(int index) {
    if (index == 0)
        label()->setSelection(label()->caretPosition(), 0);
}

void DrawnTextAccessible::setSelection(int index, int start, int end) {
    if (index == 0)
        label()->setSelection(units(start), units(end) - units(start));
}

int DrawnTextAccessible::cursorPosition() const {
    return characters(label()->caretPosition());
}

void DrawnTextAccessible::setCursorPosition(int position) {
    label()->setSelection(units(position), 0);
}

QString DrawnTextAccessible::text(int start, int end) const {
    const int size = characterCount();
    start = std::clamp(start, 0, size);
    end = end < 0 ? size : std::clamp(end, start, size);
    return label()->plainText(units(start), units(end));
}

int DrawnTextAccessible::characterCount() const {
    return offsets().characterCount();
}

namespace {

// The part of `text` around `offset` in which the toolkit finds the boundaries asked for:
// for lines and paragraphs the line of the offset and the lines on either side; for anything
// smaller a stretch of characters on either side.
std::pair<int, int> partAround(const QString& text, int offset,
                               QAccessible::TextBoundaryType boundary) {
    const int size = int(text.size());
    if (boundary == QAccessible::NoBoundary)
        return {0, size};
    if (boundary != QAccessible::LineBoundary && boundary != QAccessible::ParagraphBoundary) {
        int start = std::max(0, offset - partRead);
        int end = std::min(size, offset + partRead);
        while (start > 0 && offset - start < longestWord && !text[start - 1].isSpace())
            --start;
        while (end < size && end - offset < longestWord && !text[end].isSpace())
            ++end;
        return {start, end};
    }
    const auto lineStart = [&](int from) {
        const qsizetype found = from <= 0 ? -1 : text.lastIndexOf(QChar::LineSeparator, from - 1);
        return int(found + 1);
    };
    const auto lineEnd = [&](int from) {
        const qsizetype found = text.indexOf(QChar::LineSeparator, from);
        return found < 0 ? size : int(found) + 1;
    };
    const int start = lineStart(offset);
    return {lineStart(std::max(0, start - 1)), lineEnd(lineEnd(offset))};
}

// The drawn line before, at or after `offset`, as a text view's interface gives lines; nothing
// where the text is not laid out that far.
std::optional<QString> drawnLine(const WrappingLabel& label, int offset, Side side, int* start,
                                 int* end) {
    std::optional<std::pair<int, int>> line = label.lineAround(offset);
    if (line && side == Side::before)
        line = line->first > 0 ? label.lineAround(line->first - 1) : std::nullopt;
    else if (line && side == Side::after)
        line =
            line->second < label.characterCount() ? label.lineAround(line->second) : std::nullopt;
    if (!line)
        return std::nullopt;
    *start = line->first;
    *end = line->second;
    return label.plainText(line->first, line->second);
}

// The boundaries before, at or after `offset` as a read-only text view's interface finds
// them, with a cursor in a document, here one that holds only the part of the text around it.
QString partBoundary(const WrappingLabel& label, int offset, QAccessible::TextBoundaryType boundary,
                     Side side, int* start, int* end) {
    *start = -1;
    *end = -1;
    if (boundary == QAccessible::LineBoundary) {
        if (std::optional<QString> line = drawnLine(label, offset, side, start, end))
            return *line;
    }
    const auto [from, to] = partAround(label.characters(), offset, boundary);
    QTextDocument part;
    part.setUndoRedoEnabled(false);
    part.setPlainText(label.plainText(from, to));
    QTextCursor cursor(&part);
    cursor.setPosition(std::clamp(offset - from, 0, to - from));
    auto found = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
    if (side == Side::before) {
        if (found.first <= 0)
            return {};
        cursor.setPosition(found.first - 1);
        found = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
    } else if (side == Side::after) {
        if (found.second >= to - from)
            return {};
        cursor.setPosition(found.second);
        found = QAccessible::qAccessibleTextBoundaryHelper(cursor, boundary);
    }
    *start = from + found.first;
    *end = from + found.second;
    return label.plainText(*start, *end);
}

} // namespace

QString DrawnTextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                              int* start, int* end) const {
    return inCharacters(partBoundary(*label(), units(offset), boundary, Side::before, start, end),
                        start, end);
}

QString DrawnTextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                             int* start, int* end) const {
    return inCharacters(partBoundary(*label(), units(offset), boundary, Side::after, start, end),
                        start, end);
}

QString DrawnTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int* start, int* end) const {
    return inCharacters(partBoundary(*label(), units(offset), boundary, Side::at, start, end),
                        start, end);
}

QRect DrawnTextAccessible::characterRect(int offset) const {
    const QRect caret = label()->caretRect(units(offset));
    if (caret.isNull())
        return {};
    // From the caret before the character to the caret after it, on the same line.
    const QRect next = label()->caretRect(units(offset + 1));
    QRect character = caret;
    if (!next.isNull() && next.top() == caret.top())
        character = QRect(QPoint(std::min(caret.left(), next.left()), caret.top()),
                          QPoint(std::max(caret.left(), next.left()), caret.bottom()));
    return QRect(label()->mapToGlobal(character.topLeft()), character.size());
}

int DrawnTextAccessible::offsetAtPoint(const QPoint& point) const {
    return characters(label()->positionAt(label()->mapFromGlobal(point)));
}

void DrawnTextAccessible::scrollToSubstring(int start, int) {
    label()->showPosition(units(start));
}

// The text's runs are not described: every character has the label's own attributes.
QString DrawnTextAccessible::attributes(int offset, int* start, int* end) const {
    *start = offset;
    *end = offset;
    return {};
}

} // namespace tarnwick
