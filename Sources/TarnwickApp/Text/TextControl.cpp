/*
 * Keeps the text shown together with its selection and caret, and turns gestures and keys into
 * changes of them. A new text first passes shows, which drops a repeat, and ends in show, which
 * swaps the text, clears the selection and emits the signals. Mouse gestures give back effect
 * bits, which apply turns into signals, the X11 selection or a drag. The count in texts_ ties a
 * background render to the text it was asked for.
 */
#include "TarnwickApp/Text/TextControl.h"

#include "TarnwickApp/Text/RenderCache.h"
#include "TarnwickApp/Text/Rendered.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace tarnwick {
namespace {

// Sources at least this long are rendered on a worker thread: the main thread never holds
// still for longer than a frame or two for them.
constexpr qsizetype renderedInBackground = 16 * 1024;

} // namespace

TextControl::TextControl(QObject* parent) : QObject(parent) {}

TextControl::~TextControl() = default;

void TextControl::setPlainText(const QString& text) {
    if (shows(text, false))
        return;
    given_ = text;
    rendered_ = false;
    // Outdates any render still under way: its callback compares the number it captured with this
    // one and returns.
    ++texts_;
    pendingLength_ = 0;
    ticket_.reset();
    show(std::make_shared<const StyledText>(plainStyledText(text)));
}

void TextControl::showRendered(const QString& source) {
    if (shows(source, true))
        return;
    given_ = source;
    rendered_ = true;
    const quint64 text = ++texts_;
    ticket_.reset();
    // A source of 16383 characters is rendered here before the call returns; one of 16384 goes to
    // a worker.
    if (source.size() < renderedInBackground) {
        pendingLength_ = 0;
        show(std::make_shared<const StyledText>(rendered(source)));
        return;
    }
    // Set before show, whose signals reach listeners that may size themselves by the pending
    // length, and before the request, whose callback sets it back to 0.
    pendingLength_ = source.size();
    show(std::make_shared<const StyledText>());
    ticket_ = RenderCache::request(source, [this, text](const RenderCache::Result& result) {
        if (text != texts_)
            return;
        pendingLength_ = 0;
        show(result);
    });
}

// Screens set every text again on each change they draw: the same text keeps its selection and
// its layout.
bool TextControl::shows(const QString& given, bool rendered) const {
    // Cheapest tests first: characters are compared only when the sizes match and the strings do
    // not share their data.
    return rendered == rendered_ && given.size() == given_.size() &&
           (given.isSharedWith(given_) || given == given_);
}

void TextControl::show(std::shared_ptr<const StyledText> styled) {
    // All state is replaced before the signals, since directly connected slots read it at once.
    // The units were made over the old text and cannot outlive it here.
    styled_ = std::move(styled);
    units_.reset();
    selection_.reset();
    caret_.forgetX();
    emit textChanged();
    emit selectionChanged();
}

void TextControl::setFont(const QFont& font) {
    font_ = font;
    units_.reset();
    caret_.forgetX();
}

const SelectableText& TextControl::units() const {
    // Made on first use and kept until show or setFont drops it, so the reference must not be held
    // across either.
    if (!units_)
        units_ = std::make_unique<SelectableText>(styled_, rendered_ ? QString() : given_, font_);
    return *units_;
}

QString TextControl::selectedText() const {
    return units().selected(selection_.start(), selection_.end());
}

void TextControl::setSelection(int start, int length) {
    const int size = units().size();
    start = std::clamp(start, 0, size);
    // The start is clamped before the length is added. In a text of 10, start 8 with length 5
    // selects 8 to 10, and length -3 reaches back to 5.
    selection_.set(start, std::clamp(start + length, 0, size));
    apply(LabelSelection::changed);
}

void TextControl::selectAll() {
    selection_.set(0, units().size());
    apply(LabelSelection::changed);
}

void TextControl::copy() {
    if (selection_.hasSelection())
        QGuiApplication::clipboard()->setMimeData(selectionData());
}

void TextControl::press(const LaidOutText& laidOut, const QPointF& point,
                        Qt::KeyboardModifiers modifiers) {
    // Points are resolved in `laidOut` and words in units(), so `laidOut` must be a layout of the
    // text now shown.
    apply(selection_.press(text(laidOut), point, modifiers));
}

void TextControl::move(const LaidOutText& laidOut, const QPointF& point) {
    apply(selection_.move(text(laidOut), point));
}

void TextControl::release(const LaidOutText& laidOut, const QPointF& point) {
    apply(selection_.release(text(laidOut), point));
}

void TextControl::doubleClick(const LaidOutText& laidOut, const QPointF& point) {
    apply(selection_.doubleClick(text(laidOut), point));
}

bool TextControl::takesKey(const QKeyEvent* event) {
    // These are the same tests keyPress makes, so a key claimed here is one it handles. Keep the
    // two in step.
    return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll) ||
           LabelCaret::keyOf(event);
}

bool TextControl::keyPress(const QKeyEvent* event, LaidOutText& laidOut) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        // selectAll only reports the change; a selection made by key is also offered to the X11
        // selection.
        apply(LabelSelection::publish);
        return true;
    }
    const std::optional<LabelCaret::Key> key = LabelCaret::keyOf(event);
    if (!key)
        return false;
    // The signal is emitted directly because apply with `changed` would forget the x that repeated
    // moves up or down keep to.
    if (caret_.move(laidOut, units(), selection_, *key))
        emit selectionChanged();
    // What the keys select is offered to the X11 selection, as what the mouse selects.
    if (key->select)
        apply(LabelSelection::publish);
    emit caretKeyed();
    return true;
}

void TextControl::apply(int effect) {
    if (effect & LabelSelection::changed) {
        caret_.forgetX();
        emit selectionChanged();
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a selection nothing is published, so what was offered before stays there.
    if ((effect & LabelSelection::publish) && selection_.hasSelection() &&
        clipboard->supportsSelection())
        clipboard->setMimeData(selectionData(), QClipboard::Selection);
    // Comes last because the drag's exec returns only when the drag has ended; the signals must
    // not wait for that.
    if (effect & LabelSelection::drag)
        startDrag();
}

QMimeData* TextControl::selectionData() const {
    // The clipboard and QDrag each take ownership of the data set on them, so every use asks for
    // its own.
    return units().mimeData(selection_.start(), selection_.end());
}

// The selection dragged away is copied where it is dropped; the text stays as it is.
void TextControl::startDrag() {
    auto* drag = new QDrag(parent());
    drag->setMimeData(selectionData());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace tarnwick
