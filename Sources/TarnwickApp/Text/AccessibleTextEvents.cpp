#include "TarnwickApp/Text/AccessibleTextEvents.h"

#include "TarnwickCore/Text/ScalarCount.h"

#include <QAccessible>
#include <QWidget>

#include <utility>

namespace tarnwick {
namespace {

QAccessibleTextInterface* textInterfaceOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->textInterface() : nullptr;
}

} // namespace

void AccessibleTextEvents::textChanged(bool selectable, const QString& shown) {
    const QString gone = std::exchange(shown_, shown);
    if (!QAccessible::isActive())
        return;
    if (!selectable) {
        // A name of its own is not the text's.
        if (text_->accessibleName().isEmpty()) {
            QAccessibleEvent named(text_, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
        }
        return;
    }
    QAccessibleTextInterface* text = textInterfaceOf(text_);
    if (!text)
        return;
    // As a text view tells it: the removed text as as many spaces, since it is gone.
    QAccessibleTextUpdateEvent updated(text_, 0, QString(scalarCount(gone), QLatin1Char(' ')),
                                       text->text(0, text->characterCount()));
    QAccessible::updateAccessibility(&updated);
}

void AccessibleTextEvents::selectionChanged(int anchor, int position) {
    const bool had = anchor_ != position_;
    const bool has = anchor != position;
    const bool moved = position != position_;
    // As a text view: a selection that comes, goes or changes, never a caret alone.
    const bool reselected = had != has || (has && (moved || anchor != anchor_));
    anchor_ = anchor;
    position_ = position;
    if (!QAccessible::isActive())
        return;
    QAccessibleTextInterface* text = textInterfaceOf(text_);
    if (!text)
        return;
    // The events carry the interface's offsets, in characters.
    if (moved) {
        QAccessibleTextCursorEvent caret(text_, text->cursorPosition());
        QAccessible::updateAccessibility(&caret);
    }
    if (reselected) {
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        QAccessibleTextSelectionEvent selected(text_, start, end);
        QAccessible::updateAccessibility(&selected);
    }
}

} // namespace tarnwick
