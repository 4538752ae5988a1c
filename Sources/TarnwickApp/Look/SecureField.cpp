#include "TarnwickApp/Look/SecureField.h"

#include "TarnwickApp/Look/FieldChrome.h"

#include <limits>

namespace tarnwick {

SecureField::SecureField(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    // A long key is sent whole, never cut at the toolkit's default limit.
    setMaxLength(std::numeric_limits<int>::max());
    setAttribute(Qt::WA_MacShowFocusRect, false);
    fieldChrome(this);
}

void SecureField::setTitle(const QString& title) {
    setPlaceholderText(title);
    setAccessibleName(title);
}

void SecureField::wipe() {
    // Setting the text, unlike clearing it, drops the undo history with the old value.
    setText(QString());
}

} // namespace tarnwick
