#include "TarnwickApp/Look/WrappingLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <QWheelEvent>

#include <cmath>

namespace tarnwick {
namespace {

// About as many characters as a comfortable line holds: the preferred width of a long text.
constexpr int preferredCharacters = 80;
// The narrowest a label asks to be; it can show any text at this width.
constexpr int minimumCharacters = 12;

// The view is as tall as its text and never scrolls: the wheel goes on to what holds it.
class TextView final : public QTextEdit {
public:
    explicit TextView(QWidget* parent) : QTextEdit(parent) {}

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }
};

} // namespace

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent), view_(new TextView(this)) {
    setWordWrap(true);
    setFocusProxy(view_);
    view_->setReadOnly(true);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view_->setLineWrapMode(QTextEdit::WidgetWidth);
    view_->viewport()->setAutoFillBackground(false);
    view_->document()->setDocumentMargin(0);
}

int WrappingLabel::heightForWidth(int width) const {
    sync();
    const auto known = heights_.constFind(width);
    if (known != heights_.constEnd())
        return *known;
    const int height = measure(width, nullptr);
    heights_.insert(width, height);
    return height;
}

QSize WrappingLabel::sizeHint() const {
    sync();
    if (!hint_) {
        const QMargins margins = contentsMargins();
        const int preferred = fontMetrics().averageCharWidth() * preferredCharacters +
                              margins.left() + margins.right();
        qreal used = 0;
        const int height = measure(preferred, &used);
        hint_ = QSize(int(std::ceil(used)) + margins.left() + margins.right(), height);
    }
    return *hint_;
}

QSize WrappingLabel::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    const int narrowest = fontMetrics().averageCharWidth() * minimumCharacters;
    return {qMin(sizeHint().width(), narrowest + margins.left() + margins.right()),
            fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void WrappingLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange) {
        heights_.clear();
        hint_.reset();
        shown_.reset();
        updateGeometry();
        update();
    }
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    // The view draws the text.
    sync();
}

void WrappingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    view_->setGeometry(contentsRect());
}

void WrappingLabel::sync() const {
    const Shown current{text(), textFormat(), alignment(), textInteractionFlags()};
    if (shown_ == current)
        return;
    shown_ = current;
    heights_.clear();
    hint_.reset();
    showIn(current);
}

void WrappingLabel::showIn(const Shown& shown) const {
    QTextDocument* document = view_->document();
    // Every change below lays the whole text out anew. A view not yet shown lays it out when
    // it gets its width, so until then its document has no page to lay out on.
    if (view_->testAttribute(Qt::WA_PendingResizeEvent))
        document->setPageSize(QSizeF(0, 0));
    const bool rich = shown.format == Qt::RichText ||
                      (shown.format == Qt::AutoText && Qt::mightBeRichText(shown.text));
    if (rich)
        view_->setHtml(shown.text);
    else
        view_->setPlainText(shown.text);
    QTextOption option = document->defaultTextOption();
    option.setAlignment(shown.alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);

    view_->setTextInteractionFlags(shown.flags);
    view_->setFocusPolicy(focusPolicy());
    // A text that cannot be selected leaves clicks to what holds it, as a label does.
    const bool selectable =
        shown.flags & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setAttribute(Qt::WA_TransparentForMouseEvents, !selectable);
    view_->viewport()->setCursor(cursor());

    // Under a window's style sheet a child does not follow its parent's font: set both.
    view_->setFont(font());
    QPalette palette = view_->palette();
    palette.setColor(QPalette::Text, this->palette().color(foregroundRole()));
    palette.setColor(QPalette::Base, Qt::transparent);
    view_->setPalette(palette);
}

// The height of the text at `width` (contents margins included) and, if asked, the width its
// lines take; the view's own layout is put back afterwards, unless the view is still to be
// laid out at its own width when it is shown.
int WrappingLabel::measure(int width, qreal* usedWidth) const {
    const QMargins margins = contentsMargins();
    QTextDocument* document = view_->document();
    const QSizeF laidOut = document->pageSize();
    document->setTextWidth(qMax(1, width - margins.left() - margins.right()));
    const qreal height = document->size().height();
    if (usedWidth)
        *usedWidth = document->idealWidth();
    if (!view_->testAttribute(Qt::WA_PendingResizeEvent))
        document->setPageSize(laidOut);
    return int(std::ceil(height)) + margins.top() + margins.bottom();
}

} // namespace tarnwick
