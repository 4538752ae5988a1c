#include "TarnwickApp/Look/SecureField.h"

#include "TarnwickApp/Look/FieldChrome.h"
#include "TarnwickCore/Secrets/Wipe.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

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

// The toolkit's own paste leaves the pasted text behind in memory it frees; this one wipes the
// copies it is handed. The clipboard's own transfer buffers stay beyond its reach.
void SecureField::pasteFrom(QClipboard::Mode mode) {
    if (isReadOnly())
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    if (!data)
        return;
    QByteArray bytes = data->data(QStringLiteral("text/plain;charset=utf-8"));
    QString text = QString::fromUtf8(bytes);
    tarnwick::wipe(bytes);
    if (text.isEmpty())
        text = data->text();
    if (!text.isEmpty() || hasSelectedText())
        insert(text);
    tarnwick::wipe(text);
}

void SecureField::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        pasteFrom(QClipboard::Clipboard);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// The middle button pastes the selection where the desktop has one.
void SecureField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        pasteFrom(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// The toolkit's own menu reads the clipboard's whole text only to enable its Paste item.
void SecureField::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    QAction* paste = menu->addAction(QCoreApplication::translate("QLineEdit", "&Paste"), this,
                                     [this] { pasteFrom(QClipboard::Clipboard); });
    paste->setEnabled(!isReadOnly() && data && data->hasText());
    QAction* all = menu->addAction(QCoreApplication::translate("QLineEdit", "Select All"), this,
                                   &QLineEdit::selectAll);
    all->setEnabled(!text().isEmpty());
    menu->popup(event->globalPos());
}

} // namespace tarnwick
