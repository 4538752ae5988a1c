#pragma once

#include "TarnwickApp/Text/LabelCaret.h"
#include "TarnwickApp/Text/LabelSelection.h"
#include "TarnwickApp/Text/LaidOutText.h"
#include "TarnwickApp/Text/SelectableText.h"

#include <QFont>
#include <QObject>
#include <QPointF>
#include <QString>

#include <memory>

class QKeyEvent;
class QMimeData;

namespace tarnwick {

// What a text that draws itself does besides drawing it: it holds the styled text shown (a
// long source rendered on a worker thread), what the mouse and the keys select in it, its
// caret, and what a copy, the X11 selection and a drag take of it. The widget that shows the text
// lays it out, hands each gesture and key over with the text as laid out, and draws the selection
// and the caret where this says they are.
class TextControl final : public QObject {
    Q_OBJECT
public:
    // `parent` is also where a drag of the selection starts from.
    explicit TextControl(QObject* parent);
    ~TextControl() override;

    // Shows `text` as it stands, or `source` as `rendered` formats it: nothing selected, the
    // caret at the start; the text shown already stays as it is, selection and all. A long source
    // is rendered on a worker thread; until it is done the text is empty.
    void setPlainText(const QString& text);
    void showRendered(const QString& source);
    // The text or the source given last.
    const QString& given() const { return given_; }
    bool isRendered() const { return rendered_; }
    // How long the source being rendered is; 0 when none is.
    qsizetype pendingLength() const { return pendingLength_; }
    // Words and copies are read in `font`; what is selected stays.
    void setFont(const QFont& font);
    const std::shared_ptr<const StyledText>& styled() const { return styled_; }
    // The words, paragraphs and copies of the text.
    const SelectableText& units() const;

    const LabelSelection& selection() const { return selection_; }
    // The selected characters; paragraphs end in U+2029.
    QString selectedText() const;
    // Selects `length` characters from `start`, as far as the text goes; the caret at their end.
    void setSelection(int start, int length);
    void selectAll();
    // Puts the selection on the clipboard; nothing when nothing is selected.
    void copy();
    // The layout changed: the next line up or down starts from the caret's x there.
    void forgetX() { caret_.forgetX(); }

    // The mouse's gestures at `point`, relative to the top left corner of `laidOut`.
    void press(const LaidOutText& laidOut, const QPointF& point, Qt::KeyboardModifiers modifiers);
    void move(const LaidOutText& laidOut, const QPointF& point);
    void release(const LaidOutText& laidOut, const QPointF& point);
    void doubleClick(const LaidOutText& laidOut, const QPointF& point);
    // Copy, select all and the caret keys; whether `event` was one of them. `laidOut` is laid out
    // further where a caret key needs lines below its laid-out part.
    bool keyPress(const QKeyEvent* event, LaidOutText& laidOut);
    // Whether `event` is a key this takes before the window's shortcuts, as a text view does.
    static bool takesKey(const QKeyEvent* event);

signals:
    // Another text is shown, nothing selected in it: selectionChanged follows.
    void textChanged();
    // What is selected or where the caret stands changed.
    void selectionChanged();
    // A caret key was handled, whether it moved the caret or not: it should be in sight.
    void caretKeyed();

private:
    LabelSelection::Text text(const LaidOutText& laidOut) const { return {laidOut, units()}; }
    void apply(int effect);
    QMimeData* selectionData() const;
    void startDrag();
    // Whether `given` is what is shown, as plain text or `rendered`.
    bool shows(const QString& given, bool rendered) const;
    void show(std::shared_ptr<const StyledText> styled);

    QString given_;
    bool rendered_ = false;
    std::shared_ptr<const StyledText> styled_ = std::make_shared<const StyledText>();
    // Counts the texts given, so that only the last one's render shows.
    quint64 texts_ = 0;
    qsizetype pendingLength_ = 0;
    // Held while a long source is being rendered.
    std::shared_ptr<void> ticket_;
    QFont font_;
    mutable std::unique_ptr<SelectableText> units_;
    // Its position is the caret's.
    LabelSelection selection_;
    LabelCaret caret_;
};

} // namespace tarnwick
