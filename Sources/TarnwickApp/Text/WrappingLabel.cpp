#include "TarnwickApp/Text/WrappingLabel.h"

#include "TarnwickApp/Text/LabelAccessible.h"
#include "TarnwickApp/Text/ReadOnlyTextMenu.h"
#include "TarnwickApp/Text/ScrollReveal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <cmath>
#include <memory>

namespace tarnwick {
namespace {

// About as many characters as a comfortable line holds: the preferred width of a long text.
constexpr int preferredCharacters = 80;
// The narrowest a label asks to be; it can show any text at this width.
constexpr int minimumCharacters = 12;
// Widths whose layout is kept: the few that layouts ask about while settling.
constexpr std::size_t keptWidths = 4;

// A text view's cursor is a pixel wide unless told otherwise.
constexpr int caretWidth = 1;

} // namespace

WrappingLabel::WrappingLabel(QWidget* parent) : QWidget(parent), control_(new TextControl(this)) {
    presentLabels();
    // As a label sizes itself and is spaced from its neighbours.
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label));
    setFocusPolicy(Qt::NoFocus);
    connect(control_, &TextControl::textChanged, this, &WrappingLabel::showText);
    connect(control_, &TextControl::selectionChanged, this, &WrappingLabel::showSelection);
    connect(control_, &TextControl::caretKeyed, this, &WrappingLabel::keepCaretInSight);
    control_->setFont(font());
    continuation_.setSingleShot(true);
    continuation_.setInterval(0);
    connect(&continuation_, &QTimer::timeout, this, &WrappingLabel::continueLayout);
    dragScroll_.setSingleShot(true);
    connect(&dragScroll_, &QTimer::timeout, this, &WrappingLabel::scrollWhileDragging);
}

WrappingLabel::~WrappingLabel() = default;

void WrappingLabel::setText(const QString& text) {
    control_->setPlainText(text);
}

void WrappingLabel::showRendered(const QString& source) {
    control_->showRendered(source);
}

// As a label: a click focuses a text that the mouse selects in.
void WrappingLabel::setSelectable(bool selectable) {
    selectable_ = selectable;
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    update();
}

bool WrappingLabel::isSelectable() const {
    return selectable_;
}

void WrappingLabel::setWrapMode(QTextOption::WrapMode mode) {
    if (mode == wrapMode_)
        return;
    wrapMode_ = mode;
    forget();
}

void WrappingLabel::setWordWrap(bool wrap) {
    if (wrap == wordWrap_)
        return;
    wordWrap_ = wrap;
    forget();
}

void WrappingLabel::setAlignment(Qt::Alignment alignment) {
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    forget();
}

void WrappingLabel::forget() {
    laidOut_.clear();
    caretUnseen_ = false;
    continuation_.stop();
    updateGeometry();
    update();
}

bool WrappingLabel::complete() const {
    if (rendering())
        return false;
    return laidOutAt(textWidth()).finished();
}

QList<LaidOutText::Line> WrappingLabel::lines() const {
    return laidOutAt(textWidth()).lines();
}

int WrappingLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int textWidth = width - margins.left() - margins.right();
    if (const qsizetype pending = control_->pendingLength(); pending > 0) {
        // Lines of average characters, as many as the source holds.
        const int perLine = std::max(1, textWidth / std::max(1, fontMetrics().averageCharWidth()));
        return int(pending / perLine + 1) * fontMetrics().lineSpacing() + margins.top() +
               margins.bottom();
    }
    const LaidOutText& text = laidOutAt(textWidth);
    return int(std::ceil(text.height())) + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const int preferred = fontMetrics().averageCharWidth() * preferredCharacters;
    // Layouts ask for this on every activation: a long text is not laid out at a width it is
    // not shown at beyond its first window.
    const LaidOutText& text = laidOutAt(preferred, 0);
    // A text not laid out to its end fills its lines.
    const qreal used = text.finished() ? text.usedWidth() : preferred;
    return {int(std::ceil(used)) + margins.left() + margins.right(),
            int(std::ceil(text.height())) + margins.top() + margins.bottom()};
}

QSize WrappingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    const int narrowest = fontMetrics().averageCharWidth() * minimumCharacters;
    return {qMin(sizeHint().width(), narrowest + margins.left() + margins.right()),
            fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

// A new font or style lays the same text out anew: what is selected and where the caret
// stands stay.
void WrappingLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        control_->setFont(font());
        forget();
    }
    if (event->type() == QEvent::PaletteChange)
        update();
}

void WrappingLabel::paintEvent(QPaintEvent* event) {
    const QRect area = contentsRect();
    const LaidOutText& text = laidOutAt(area.width());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QPointF origin = textOrigin(text);
    text.draw(&painter, origin, QRectF(event->rect() & area), drawnSelection());
    // As a read-only text view draws its caret: while focused, steady.
    if (hasFocus() && selectable_)
        text.drawCaret(&painter, origin, control_->selection().position(), caretWidth);
    if (!text.finished())
        continuation_.start();
}

// The selection in the colours and extent a text view draws its selection with.
QTextLayout::FormatRange WrappingLabel::drawnSelection() const {
    const LabelSelection& selection = control_->selection();
    QTextLayout::FormatRange selected{selection.start(), selection.end() - selection.start(), {}};
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    selected.format.setBackground(palette().brush(group, QPalette::Highlight));
    selected.format.setForeground(palette().brush(group, QPalette::HighlightedText));
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
        selected.format.setProperty(QTextFormat::FullWidthSelection, true);
    return selected;
}

LaidOutText& WrappingLabel::laidOutAt(int width, int milliseconds) const {
    width = std::max(width, 1);
    const auto known = std::find_if(laidOut_.begin(), laidOut_.end(),
                                    [width](const auto& text) { return text->width() == width; });
    if (known != laidOut_.end()) {
        std::rotate(known, known + 1, laidOut_.end());
        return *laidOut_.back();
    }
    if (laidOut_.size() == keptWidths)
        laidOut_.erase(laidOut_.begin());
    QTextOption option(alignment_ & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap_ ? wrapMode_ : QTextOption::NoWrap);
    laidOut_.push_back(std::make_unique<LaidOutText>(control_->styled(), font(), width, option));
    laidOut_.back()->layOut(milliseconds);
    return *laidOut_.back();
}

int WrappingLabel::textWidth() const {
    return contentsRect().width();
}

// The text sits in the label as the label's vertical alignment puts it, centred by default.
int WrappingLabel::textTop(int textHeight) const {
    const int room = contentsRect().height() - std::min(contentsRect().height(), textHeight);
    if (alignment_ & Qt::AlignVCenter)
        return room / 2;
    if (alignment_ & Qt::AlignBottom)
        return room;
    return 0;
}

// The rest of a long text, a slice at a time; its height counts once all of it is laid out.
void WrappingLabel::continueLayout() {
    LaidOutText& text = laidOutAt(textWidth());
    if (!text.finished())
        text.layOut(sliceMilliseconds);
    if (text.finished())
        updateGeometry();
    else
        continuation_.start();
    update();
    if (caretUnseen_ && text.holds(caretPosition())) {
        // Once the view has taken the label's new height, which it does after this.
        QTimer::singleShot(0, this, [this] {
            if (caretUnseen_)
                caretUnseen_ = !revealCaret();
        });
    }
}

int WrappingLabel::caretPosition() const {
    return control_->selection().position();
}

int WrappingLabel::selectionAnchor() const {
    return control_->selection().anchor();
}

// Plain text as it stands, rendered text as plain text, as Qt's own label interface speaks it.
QString WrappingLabel::spokenText() const {
    return control_->isRendered() ? control_->units().plainText() : control_->given();
}

QString WrappingLabel::selectedText() const {
    return control_->selectedText();
}

bool WrappingLabel::hasSelectedText() const {
    return control_->selection().hasSelection();
}

void WrappingLabel::setSelection(int start, int length) {
    control_->setSelection(start, length);
}

// Where the top left corner of `text`, laid out at the label's width, stands in the label.
QPointF WrappingLabel::textOrigin(const LaidOutText& text) const {
    const QRect area = contentsRect();
    return {qreal(area.left()), qreal(area.top() + textTop(int(std::ceil(text.height()))))};
}

// A point of the label relative to the top left corner of its text.
QPointF WrappingLabel::textPoint(const QPointF& point) const {
    return point - textOrigin(laidOutAt(textWidth()));
}

void WrappingLabel::showText() {
    forget();
    events_.textChanged(selectable_, characters());
}

void WrappingLabel::showSelection() {
    update();
    const LabelSelection& selection = control_->selection();
    events_.selectionChanged(selection.anchor(), selection.position());
}

void WrappingLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selectable_) {
        event->ignore();
        return;
    }
    caretUnseen_ = false;
    control_->press(laidOutAt(textWidth()), textPoint(event->position()), event->modifiers());
}

void WrappingLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !selectable_) {
        event->ignore();
        return;
    }
    control_->move(laidOutAt(textWidth()), textPoint(event->position()));
    dragPoint_ = event->globalPosition().toPoint();
    const QAbstractScrollArea* area = scrollArea();
    if (!area || area->viewport()->rect().contains(area->viewport()->mapFromGlobal(dragPoint_)))
        dragScroll_.stop();
    else if (!dragScroll_.isActive())
        dragScroll_.start(100);
}

void WrappingLabel::mouseReleaseEvent(QMouseEvent* event) {
    dragScroll_.stop();
    if (!selectable_) {
        event->ignore();
        return;
    }
    control_->release(laidOutAt(textWidth()), textPoint(event->position()));
}

void WrappingLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selectable_) {
        event->ignore();
        return;
    }
    control_->doubleClick(laidOutAt(textWidth()), textPoint(event->position()));
}

void WrappingLabel::contextMenuEvent(QContextMenuEvent* event) {
    if (!selectable_) {
        event->ignore();
        return;
    }
    QMenu* menu = readOnlyTextMenu(
        this, control_->selection().hasSelection(), control_->units().size() > 0,
        [this] { control_->copy(); }, [this] { control_->selectAll(); });
    menu->popup(event->globalPos());
}

// The keys a text view takes for itself are not taken as a window's shortcuts.
bool WrappingLabel::event(QEvent* event) {
    // The view takes the height of a text laid out to the caret only after the layout: the
    // caret is brought into sight once the label stands where it will.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && caretUnseen_) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (caretUnseen_)
                    caretUnseen_ = !revealCaret();
            },
            Qt::QueuedConnection);
    }
    if (event->type() == QEvent::ShortcutOverride && selectable_) {
        if (TextControl::takesKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void WrappingLabel::keyPressEvent(QKeyEvent* event) {
    if (!selectable_) {
        event->ignore();
        return;
    }
    // The caret keys wait for a text still being rendered.
    if (rendering() && LabelCaret::keyOf(event))
        return;
    if (!control_->keyPress(event, laidOutAt(textWidth())))
        event->ignore();
}

QRect WrappingLabel::caretRect(int position) const {
    const LaidOutText& text = laidOutAt(textWidth());
    const QRectF caret = text.caretRect(position, caretWidth);
    if (caret.isNull())
        return {};
    return caret.translated(textOrigin(text)).toAlignedRect();
}

int WrappingLabel::positionAt(const QPoint& point) const {
    return laidOutAt(textWidth()).hitTest(textPoint(point));
}

std::optional<std::pair<int, int>> WrappingLabel::lineAround(int position) const {
    const LaidOutText& text = laidOutAt(textWidth());
    if (rendering() || !text.holds(position))
        return std::nullopt;
    const LaidOutText::Span line = text.lineAround(position);
    return std::make_pair(line.start, line.end);
}

const QString& WrappingLabel::characters() const {
    return control_->styled()->text;
}

int WrappingLabel::characterCount() const {
    return int(characters().size());
}

QString WrappingLabel::plainText(int start, int end) const {
    return control_->units().plain(start, end);
}

// A keyboard user sees where the caret went: the view that scrolls the label scrolls to it, now
// or once the text is laid out as far as the caret.
void WrappingLabel::keepCaretInSight() {
    caretUnseen_ = !revealCaret();
    if (caretUnseen_)
        continuation_.start();
}

bool WrappingLabel::revealCaret() {
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return true;
    const QRect caret = caretRect(caretPosition());
    if (caret.isNull())
        return false;
    revealInScrollArea(area, this, caret);
    const QWidget* viewport = area->viewport();
    return viewport->rect().contains(QRect(mapTo(viewport, caret.topLeft()), caret.size()));
}

QAbstractScrollArea* WrappingLabel::scrollArea() const {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* above = parentWidget(); above && !area; above = above->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(above);
    return area && area->viewport()->isAncestorOf(this) ? area : nullptr;
}

void WrappingLabel::showPosition(int position) {
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return;
    const QRect caret = caretRect(position);
    if (!caret.isNull())
        revealInScrollArea(area, this, caret);
}

// As a text view scrolls while a drag is past the edge of its view: a line at a time, the
// sooner the farther the pointer is, extending the selection to where the pointer is.
void WrappingLabel::scrollWhileDragging() {
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return;
    const QRect visible = area->viewport()->rect();
    const QPoint at = area->viewport()->mapFromGlobal(dragPoint_);
    const int beyondY =
        std::max(at.y() - visible.top(), visible.bottom() - at.y()) - visible.height();
    const int beyondX =
        std::max(at.x() - visible.left(), visible.right() - at.x()) - visible.width();
    const int beyond = std::max(beyondX, beyondY);
    if (beyond < 0)
        return;
    if (beyondY > 0) {
        area->verticalScrollBar()->triggerAction(at.y() < visible.center().y()
                                                     ? QAbstractSlider::SliderSingleStepSub
                                                     : QAbstractSlider::SliderSingleStepAdd);
    }
    if (beyondX > 0) {
        area->horizontalScrollBar()->triggerAction(at.x() < visible.center().x()
                                                       ? QAbstractSlider::SliderSingleStepSub
                                                       : QAbstractSlider::SliderSingleStepAdd);
    }
    control_->move(laidOutAt(textWidth()), textPoint(mapFromGlobal(dragPoint_)));
    const int step = std::max(beyond, 7);
    dragScroll_.start(4900 / (step * step));
}

void WrappingLabel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void WrappingLabel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace tarnwick
