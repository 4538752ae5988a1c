#pragma once

#include <QClipboard>
#include <QLineEdit>

namespace tarnwick {

// A masked one-line field for a key or a phrase. What it holds cannot be copied, cut or
// dragged out, and once wiped it cannot be brought back by undo.
class SecureField final : public QLineEdit {
    Q_OBJECT
public:
    explicit SecureField(QWidget* parent = nullptr);

    // Shown while the field is empty; also names the field for assistive technology.
    void setTitle(const QString& title);
    // What is wrong with what was typed, shown under the field, is the field's description,
    // which a screen reader says when it changes; empty for nothing.
    void setProblem(const QString& problem);
    // Empties the field together with its undo history, overwriting the text it held.
    void wipe();
    // The text, in a copy of its own that the caller wipes, and the field wiped.
    QString takeText();
    // Inserts the clipboard's text as a paste does, wiping every copy this program made of it.
    void pasteFrom(QClipboard::Mode mode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace tarnwick
