#pragma once

#include "TarnwickApp/Text/CharacterOffsets.h"

#include <QAccessibleWidget>
#include <QString>

namespace tarnwick {

class WrappingLabel;

// What assistive technology hears of a label that draws its own text. A label that the keys
// select in is heard as a read-only text view is: its text through the text interface, by
// range, with its caret and selection, and no name made of its text, however long. Any other
// label is heard as Qt's own labels, static text named by its text as plain text. Offsets,
// counts and ranges are in characters, as assistive technology counts them, whatever UTF-16
// units a character takes.
class DrawnTextAccessible final : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleImageInterface {
public:
    explicit DrawnTextAccessible(WrappingLabel* label);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // A label without a picture, as Qt's interface describes it.
    QString imageDescription() const override;
    QSize imageSize() const override { return {}; }
    QPoint imagePosition() const override { return {}; }

    void selection(int index, int* start, int* end) const override;
    int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int start, int end) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

private:
    WrappingLabel* label() const;
    bool readAsText() const;
    // The offsets of the text shown, found once per text.
    const CharacterOffsets& offsets() const;
    int units(int characters) const { return offsets().toUnits(characters); }
    int characters(int units) const { return offsets().toCharacters(units); }
    // The text between two positions in units, and `start` and `end` moved into characters.
    QString inCharacters(const QString& text, int* start, int* end) const;

    // The text the offsets were found in, held so that a new text is told apart.
    mutable QString indexed_;
    mutable CharacterOffsets offsets_;
};

} // namespace tarnwick
