#include "TarnwickApp/Text/TextControl.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>

namespace tarnwick {

TextControl::TextControl(QObject* parent) : QObject(parent) {}

TextControl::~TextControl() = default;

void TextControl::setText(std::shared_ptr<const StyledText> styled, const QString& source,
                          Qt::TextFormat format) {
    styled_ = std::move(styled);
    source_ = source;
    format_ = format;
    units_.reset();
    selection_.reset();
    caret_.forgetX();
}

void TextControl::setFont(const QFont& font) {
    font_ = font;
    units_.reset();
    caret_.forgetX();
}

const SelectableText& TextControl::units() const {
    if (!units_)
        units_ = std::make_unique<SelectableText>(styled_, source_, format_, font_);
    return *units_;
}

QString TextControl::selectedText() const {
    return units().selected(selection_.start(), selection_.end());
}

void TextControl::setSelection(int start, int length) {
    const int size = units().size();
    start = std::clamp(start, 0, size);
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
        apply(LabelSelection::publish);
        return true;
    }
    const std::optional<LabelCaret::Key> key = LabelCaret::keyOf(event);
    if (!key)
        return false;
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
    if ((effect & LabelSelection::publish) && selection_.hasSelection() &&
        clipboard->supportsSelection())
        clipboard->setMimeData(selectionData(), QClipboard::Selection);
    if (effect & LabelSelection::drag)
        startDrag();
}

QMimeData* TextControl::selectionData() const {
    return units().mimeData(selection_.start(), selection_.end());
}

// The selection dragged away is copied where it is dropped; the text stays as it is.
void TextControl::startDrag() {
    auto* drag = new QDrag(parent());
    drag->setMimeData(selectionData());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace tarnwick
