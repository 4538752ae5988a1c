#pragma once

#include "TarnwickApp/Text/AccessibleTextEvents.h"
#include "TarnwickApp/Text/LaidOutText.h"
#include "TarnwickApp/Text/TextControl.h"

#include <QPoint>
#include <QString>
#include <QTextOption>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractScrollArea;

namespace tarnwick {

// A word-wrapped text whose lines also break inside a word too long for its width (a path,
// an address, an identifier), where a plain label lets such a word run past its edge and
// clips it. It shows plain text or rendered Markdown, never markup.
//
// It draws its own text, laid out once per width and a part at a time, so a transcript of
// thousands of labels and an answer of megabytes cost what is drawn. The mouse selects in the
// drawn text, and a copy gives what a text view would give; with the keyboard focus it draws a
// caret that the keys move and select with as in a read-only text view, and keeps it in view
// in the scroll area it is in, which a drag past its edge scrolls. Each line is a paragraph laid
// out, aligned and keyed in its own
// direction. Assistive technology reads a text the keys select in as a read-only text view,
// through the text interface; any other as Qt's own labels, its text as plain text. The text,
// the selection, the caret and the clipboard are its `TextControl`'s; it draws and takes input.
class WrappingLabel : public QWidget {
    Q_OBJECT
public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    ~WrappingLabel() override;

    // Shows `text` as it stands, never as markup: screens fill labels with what the engine sent.
    // Either way, a text shown already stays as it is, with what is selected in it.
    void setText(const QString& text);
    // Shows `source` as `rendered` formats it. A long source is rendered on a worker thread: until
    // it is done the label is empty and as tall as the source would be.
    void showRendered(const QString& source);
    // The text given to `setText`, or the source given to `showRendered`.
    const QString& text() const { return control_->given(); }
    // Whether the mouse and the keys select in the text, which a click then focuses.
    void setSelectable(bool selectable);
    bool isSelectable() const;
    // How lines break; by default between words, and anywhere in a word wider than a line.
    void setWrapMode(QTextOption::WrapMode mode);
    // Whether lines break at all; by default they do.
    void setWordWrap(bool wrap);
    bool wordWrap() const { return wordWrap_; }
    // Where the text sits: left and centred vertically by default, as in a label.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    // Whether a long source is still being rendered.
    bool rendering() const { return control_->pendingLength() > 0; }
    // Whether the text is rendered and laid out to its end at the label's width.
    bool complete() const;
    // The text as assistive technology hears it.
    QString spokenText() const;
    // The selected characters, wherever they are selected; paragraphs end in U+2029.
    QString selectedText() const;
    bool hasSelectedText() const;
    // Selects `length` characters from `start`; the caret at their end.
    void setSelection(int start, int length);
    // Where the caret is and where the selection is anchored, in the characters of the text.
    int caretPosition() const;
    int selectionAnchor() const;
    // Where a caret at `position` is drawn in the label; empty where the text is not laid out.
    QRect caretRect(int position) const;
    // The position nearest to `point` in the label, as far as the text is laid out.
    int positionAt(const QPoint& point) const;
    // The drawn line that holds `position`: its first position and the one after its last
    // character; nothing where the text is not laid out that far.
    std::optional<std::pair<int, int>> lineAround(int position) const;
    // Scrolls the view the label is in until `position` shows.
    void showPosition(int position);
    // The characters at the caret's positions, lines separated by U+2028, and the plain text
    // of a part of them as a copy gives it.
    const QString& characters() const;
    int characterCount() const;
    QString plainText(int start, int end) const;
    // The lines as drawn at the label's width, as far as they are laid out.
    QList<LaidOutText::Line> lines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // How long laying out may hold the event loop at a time; a long text is laid out in several
    // such slices, the first when its height is first asked for.
    static constexpr int sliceMilliseconds = 3;

    // The text is laid out anew.
    void forget();
    // The text laid out at `width` (contents margins excluded); new at that width, it is laid
    // out at once for `milliseconds`, at least a window of it.
    LaidOutText& laidOutAt(int width, int milliseconds = sliceMilliseconds) const;
    int textWidth() const;
    int textTop(int textHeight) const;
    void continueLayout();

    QPointF textOrigin(const LaidOutText& text) const;
    QPointF textPoint(const QPointF& point) const;
    QTextLayout::FormatRange drawnSelection() const;
    // Another text is shown: it is laid out anew and assistive technology told.
    void showText();
    // Draws the new selection and tells assistive technology where it and the caret are now.
    void showSelection();
    void keepCaretInSight();
    // Scrolls the view the label is in until the caret shows; whether it could, the caret laid
    // out.
    bool revealCaret();
    // The view that scrolls the label, if any.
    QAbstractScrollArea* scrollArea() const;
    void scrollWhileDragging();

    QTextOption::WrapMode wrapMode_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
    bool wordWrap_ = true;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool selectable_ = false;
    // The text shown, what is selected in it and the caret.
    TextControl* control_;
    AccessibleTextEvents events_{this};
    // The text laid out at the widths asked about last, newest last.
    mutable std::vector<std::unique_ptr<LaidOutText>> laidOut_;
    mutable QTimer continuation_;
    // Whether a caret key moved the caret where the text is not laid out yet: it is brought
    // into sight once it is.
    bool caretUnseen_ = false;
    // Scrolls the view while a drag is past its edge, and where the pointer is meanwhile.
    QTimer dragScroll_;
    QPoint dragPoint_;
};

} // namespace tarnwick
