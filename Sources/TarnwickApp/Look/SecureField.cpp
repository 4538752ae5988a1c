#include "TarnwickApp/Look/SecureField.h"

#include "TarnwickApp/Look/FieldChrome.h"
#include "TarnwickCore/Secrets/Wipe.h"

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

void SecureField::setProblem(const QString& problem) {
    if (accessibleDescription() != problem)
        setAccessibleDescription(problem);
}

void SecureField::wipe() {
    // What the field holds is overwritten where it lies, then let go. Setting the text, unlike
    // clearing it, drops the undo history with the old value.
    QString held = text();
    tarnwick::wipe(held);
    setText(QString());
}

QString SecureField::takeText() {
    const QString held = text();
    // A copy of its own, so that wiping the field leaves the taken text whole.
    QString taken(held.constData(), held.size());
    wipe();
    return taken;
}

} // namespace tarnwick
