#pragma once

#include <QString>

class QWidget;

namespace tarnwick {

// What assistive technology is told as a text that draws itself changes, as Qt's own label and
// text view tell it: a static text's new name; a selectable text's removed and inserted text,
// its caret when it moves, and its selection when there is one or was one.
class AccessibleTextEvents {
public:
    // `text` is heard through `presentAs`'s interfaces.
    explicit AccessibleTextEvents(QWidget* text) : text_(text) {}

    // Another text is shown, whose characters at the caret's positions are `shown`.
    void textChanged(bool selectable, const QString& shown);
    // The selection is [anchor, position) now, in the text's UTF-16 positions.
    void selectionChanged(int anchor, int position);

private:
    QWidget* text_;
    int anchor_ = 0;
    int position_ = 0;
    // The characters shown, kept so that their count is told once they are gone.
    QString shown_;
};

} // namespace tarnwick
