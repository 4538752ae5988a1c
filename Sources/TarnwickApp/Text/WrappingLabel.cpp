#include "TarnwickApp/Text/WrappingLabel.h"

#include "TarnwickApp/Look/FocusInView.h"
#include "TarnwickApp/Text/LabelAccessible.h"
#include "TarnwickApp/Text/ReadOnlyTextMenu.h"
#include "TarnwickApp/Text/RenderCache.h"
#include "TarnwickApp/Text/Rendered.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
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
// Sources at least this long are rendered on a worker thread: the main thread never holds
// still for longer than a frame or two for them.
constexpr qsizetype renderedInBackground = 16 * 1024;
// Widths whose layout is kept: the few that layouts ask about while settling.
constexpr std::size_t keptWidths = 4;

// A text view's cursor is a pixel wide unless told otherwise.
constexpr int caretWidth = 1;

} // namespace

bool WrappingLabel::Shown::operator==(const Shown& other) const {
    // A long text is compared by its shared data first: asked on every query and paint.
    return format == other.format && alignment == other.alignment && flags == other.flags &&
           wrap == other.wrap && (text.isSharedWith(other.text) || text == other.text);
}

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent), control_(new TextControl(this)) {
    presentLabels();
    connect(control_, &TextControl::selectionChanged, this, &WrappingLabel::showSelection);
    connect(control_, &TextControl::caretKeyed, this, &WrappingLabel::keepCaretInSight);
    control_->setFont(font());
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    continuation_.setSingleShot(true);
    continuation_.setInterval(0);
    connect(&continuation_, &QTimer::timeout, this, &WrappingLabel::continueLayout);
}

WrappingLabel::~WrappingLabel() = default;

void WrappingLabel::setText(const QString& text) {
    given_ = text;
    setTextFormat(Qt::PlainText);
    QLabel::setText(text);
}

void WrappingLabel::setSelectable(bool selectable) {
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                       : Qt::NoTextInteraction);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

bool WrappingLabel::isSelectable() const {
    return selectable();
}

void WrappingLabel::setWrapMode(QTextOption::WrapMode mode) {
    if (mode == wrapMode_)
        return;
    wrapMode_ = mode;
    forget();
    updateGeometry();
    update();
}

void WrappingLabel::showRendered(const QString& source) {
    given_ = source;
    setTextFormat(Qt::RichText);
    const quint64 rendering = ++renderings_;
    ticket_.reset();
    if (source.size() < renderedInBackground) {
        pendingLength_ = 0;
        QLabel::setText(QString());
        auto styled = std::make_shared<const StyledText>(*renderedText(source));
        const QString html = richText(*styled);
        applyRendered(rendering, html, std::move(styled));
        return;
    }
    pendingLength_ = source.size();
    QLabel::setText(QString());
    ticket_ = RenderCache::request(source, [this, rendering](const RenderCache::Result& result) {
        applyRendered(rendering, result.html, result.styled);
    });
}

// The rendered text and its styles as the worker made them, so that the label does not
// read the text again.
void WrappingLabel::applyRendered(quint64 rendering, const QString& html,
                                  std::shared_ptr<const StyledText> styled) {
    if (rendering != renderings_)
        return;
    pendingLength_ = 0;
    // A text set meanwhile replaced the one being rendered.
    if (!QLabel::text().isEmpty() || textFormat() != Qt::RichText)
        return;
    QLabel::setText(html);
    shown_ = current();
    control_->setText(std::move(styled), html, Qt::RichText);
    laidOut_.clear();
    continuation_.stop();
    updateGeometry();
    update();
}

bool WrappingLabel::complete() const {
    if (rendering())
        return false;
    sync();
    return laidOutAt(textWidth()).finished();
}

QList<LaidOutText::Line> WrappingLabel::lines() const {
    sync();
    return laidOutAt(textWidth()).lines();
}

int WrappingLabel::heightForWidth(int width) const {
    sync();
    const QMargins margins = contentsMargins();
    const int textWidth = width - margins.left() - margins.right();
    if (pendingLength_ > 0) {
        // Lines of average characters, as many as the source holds.
        const int perLine = std::max(1, textWidth / std::max(1, fontMetrics().averageCharWidth()));
        return int(pendingLength_ / perLine + 1) * fontMetrics().lineSpacing() + margins.top() +
               margins.bottom();
    }
    const LaidOutText& text = laidOutAt(textWidth);
    return int(std::ceil(text.height())) + margins.top() + margins.bottom();
}

QSize WrappingLabel::sizeHint() const {
    sync();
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
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        control_->setFont(font());
        laidOut_.clear();
        continuation_.stop();
        updateGeometry();
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange)
        update();
}

void WrappingLabel::paintEvent(QPaintEvent* event) {
    sync();
    const QRect area = contentsRect();
    const LaidOutText& text = laidOutAt(area.width());
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QPointF origin = textOrigin(text);
    text.draw(&painter, origin, QRectF(event->rect() & area), drawnSelection());
    // As a read-only text view draws its caret: while focused, steady.
    if (hasFocus() && (textInteractionFlags() & Qt::TextSelectableByKeyboard))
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

WrappingLabel::Shown WrappingLabel::current() const {
    return {QLabel::text(), textFormat(), alignment(), textInteractionFlags(), wordWrap()};
}

void WrappingLabel::sync() const {
    const Shown current = this->current();
    if (shown_ == current)
        return;
    // A text set while a source was being rendered replaces it: its result is not shown.
    if (pendingLength_ > 0 && (!current.text.isEmpty() || current.format != Qt::RichText)) {
        pendingLength_ = 0;
        ++renderings_;
        ticket_.reset();
    }
    const bool textChanged =
        !shown_ || shown_->text != current.text || shown_->format != current.format;
    shown_ = current;
    if (textChanged)
        control_->setText(
            std::make_shared<const StyledText>(styledText(current.text, current.format)),
            current.text, current.format);
    laidOut_.clear();
    continuation_.stop();
}

void WrappingLabel::forget() const {
    shown_.reset();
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
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap() ? wrapMode_ : QTextOption::NoWrap);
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
    if (alignment() & Qt::AlignVCenter)
        return room / 2;
    if (alignment() & Qt::AlignBottom)
        return room;
    return 0;
}

// The rest of a long text, a slice at a time; its height counts once all of it is laid out.
void WrappingLabel::continueLayout() {
    sync();
    LaidOutText& text = laidOutAt(textWidth());
    if (!text.finished())
        text.layOut(sliceMilliseconds);
    if (text.finished())
        updateGeometry();
    else
        continuation_.start();
    update();
}

bool WrappingLabel::selectable() const {
    return textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

bool WrappingLabel::selectableByMouse() const {
    return textInteractionFlags() & Qt::TextSelectableByMouse;
}

int WrappingLabel::caretPosition() const {
    return control_->selection().position();
}

int WrappingLabel::selectionAnchor() const {
    return control_->selection().anchor();
}

// Plain text as it stands, rich text as plain text, as Qt's own label interface speaks it.
QString WrappingLabel::spokenText() const {
    sync();
    const bool rich = textFormat() == Qt::RichText ||
                      (textFormat() == Qt::AutoText && Qt::mightBeRichText(QLabel::text()));
    return rich ? control_->units().plainText() : QLabel::text();
}

QString WrappingLabel::selectedText() const {
    sync();
    return control_->selectedText();
}

bool WrappingLabel::hasSelectedText() const {
    return control_->selection().hasSelection();
}

void WrappingLabel::setSelection(int start, int length) {
    sync();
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

void WrappingLabel::showSelection() {
    update();
    if (!QAccessible::isActive())
        return;
    const LabelSelection& selection = control_->selection();
    QAccessibleTextCursorEvent caret(this, selection.position());
    QAccessible::updateAccessibility(&caret);
    QAccessibleTextSelectionEvent selected(this, selection.start(), selection.end());
    QAccessible::updateAccessibility(&selected);
}

void WrappingLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selectableByMouse()) {
        event->ignore();
        return;
    }
    sync();
    control_->press(laidOutAt(textWidth()), textPoint(event->position()), event->modifiers());
}

void WrappingLabel::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !selectableByMouse()) {
        event->ignore();
        return;
    }
    sync();
    control_->move(laidOutAt(textWidth()), textPoint(event->position()));
}

void WrappingLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (!selectableByMouse()) {
        event->ignore();
        return;
    }
    sync();
    control_->release(laidOutAt(textWidth()), textPoint(event->position()));
}

void WrappingLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selectableByMouse()) {
        event->ignore();
        return;
    }
    sync();
    control_->doubleClick(laidOutAt(textWidth()), textPoint(event->position()));
}

void WrappingLabel::contextMenuEvent(QContextMenuEvent* event) {
    if (!selectable()) {
        event->ignore();
        return;
    }
    sync();
    QMenu* menu = readOnlyTextMenu(
        this, control_->selection().hasSelection(), control_->units().size() > 0,
        [this] { control_->copy(); }, [this] { control_->selectAll(); });
    menu->popup(event->globalPos());
}

// The keys a text view takes for itself are not taken as a window's shortcuts.
bool WrappingLabel::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        (textInteractionFlags() & Qt::TextSelectableByKeyboard)) {
        if (TextControl::takesKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
    }
    return QLabel::event(event);
}

// QLabel's own handlers of keys and focus read the whole text into a document of their own.
void WrappingLabel::keyPressEvent(QKeyEvent* event) {
    const bool keys = textInteractionFlags() & Qt::TextSelectableByKeyboard;
    const bool caretKey = LabelCaret::keyOf(event).has_value();
    if (!selectable() || (caretKey && !keys)) {
        event->ignore();
        return;
    }
    // The caret keys wait for a text still being rendered.
    if (caretKey && rendering())
        return;
    sync();
    if (!control_->keyPress(event, laidOutAt(textWidth())))
        event->ignore();
}

QRect WrappingLabel::caretRect(int position) const {
    sync();
    const LaidOutText& text = laidOutAt(textWidth());
    const QRectF caret = text.caretRect(position, caretWidth);
    if (caret.isNull())
        return {};
    return caret.translated(textOrigin(text)).toAlignedRect();
}

int WrappingLabel::positionAt(const QPoint& point) const {
    sync();
    return laidOutAt(textWidth()).hitTest(textPoint(point));
}

std::optional<std::pair<int, int>> WrappingLabel::lineAround(int position) const {
    sync();
    const LaidOutText& text = laidOutAt(textWidth());
    if (rendering() || !text.holds(position))
        return std::nullopt;
    const LaidOutText::Span line = text.lineAround(position);
    return std::make_pair(line.start, line.end);
}

const QString& WrappingLabel::characters() const {
    sync();
    return control_->styled()->text;
}

int WrappingLabel::characterCount() const {
    return int(characters().size());
}

QString WrappingLabel::plainText(int start, int end) const {
    sync();
    return control_->units().plain(start, end);
}

// A keyboard user sees where the caret went: the view that scrolls the label scrolls to it.
void WrappingLabel::keepCaretInSight() {
    showPosition(control_->selection().position());
}

void WrappingLabel::showPosition(int position) {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* above = parentWidget(); above && !area; above = above->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(above);
    if (!area || !area->viewport()->isAncestorOf(this))
        return;
    const QRect caret = caretRect(position);
    if (!caret.isNull())
        FocusInView::reveal(area, this, caret);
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
