#include "TarnwickApp/Look/WrappingLabel.h"

#include "TarnwickApp/Look/Rendered.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMimeData>
#include <QTextDocument>
#include <QTextEdit>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace tarnwick {
namespace {

// About as many characters as a comfortable line holds: the preferred width of a long text.
constexpr int preferredCharacters = 80;
// The narrowest a label asks to be; it can show any text at this width.
constexpr int minimumCharacters = 12;

// Set on the view while it shows rich text, which only `rendered` makes.
const char* const renderedProperty = "tarnwickRendered";

// Marks the view for the accessibility factory, which is asked about every object.
const char* const unspokenProperty = "tarnwickUnspoken";

// The view is as tall as its text and never scrolls: the wheel goes on to what holds it.
class TextView final : public QTextEdit {
public:
    explicit TextView(QWidget* parent) : QTextEdit(parent) { setProperty(unspokenProperty, true); }

protected:
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    // A copy of rendered text gives it as written, without the joiners that only hold a
    // command's hyphens to their lines; other text is copied as it stands.
    QMimeData* createMimeDataFromSelection() const override {
        QMimeData* selected = QTextEdit::createMimeDataFromSelection();
        if (!property(renderedProperty).toBool())
            return selected;
        const std::unique_ptr<QMimeData> owned(selected);
        auto* copy = new QMimeData;
        copy->setText(withoutHyphenJoiners(selected->text()));
        if (selected->hasHtml())
            copy->setHtml(withoutHyphenJoiners(selected->html()));
        return copy;
    }
};

// The label speaks for its text, as labels do, or keeps it from assistive technology when
// told to (a phrase on screen); the view that draws the text is never presented on its own.
class UnspokenView final : public QAccessibleWidget {
public:
    explicit UnspokenView(QWidget* view) : QAccessibleWidget(view, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* viewInterface(const QString&, QObject* object) {
    auto* view = qobject_cast<QTextEdit*>(object);
    if (view && view->property(unspokenProperty).toBool())
        return new UnspokenView(view);
    return nullptr;
}

} // namespace

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent), view_(new TextView(this)) {
    static const bool unspoken = [] {
        QAccessible::installFactory(viewInterface);
        return true;
    }();
    Q_UNUSED(unspoken);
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

WrappingLabel::~WrappingLabel() = default;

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
    placeView();
}

// The text sits in the label as the label's vertical alignment puts it, centred by default.
void WrappingLabel::placeView() const {
    const QRect area = contentsRect();
    const QMargins margins = contentsMargins();
    const int textHeight =
        qMin(area.height(), heightForWidth(width()) - margins.top() - margins.bottom());
    int top = 0;
    if (alignment() & Qt::AlignVCenter)
        top = (area.height() - textHeight) / 2;
    else if (alignment() & Qt::AlignBottom)
        top = area.height() - textHeight;
    view_->setGeometry(area.left(), area.top() + top, area.width(), textHeight);
}

void WrappingLabel::sync() const {
    const Shown current{text(), textFormat(), alignment(), textInteractionFlags()};
    if (shown_ == current)
        return;
    shown_ = current;
    heights_.clear();
    hint_.reset();
    showIn(current);
    placeView();
}

void WrappingLabel::showIn(const Shown& shown) const {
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
    QTextOption option = view_->document()->defaultTextOption();
    option.setAlignment(shown.alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view_->document()->setDefaultTextOption(option);

    // The text last, so that it is laid out once, in its font.
    const bool rich = shown.format == Qt::RichText ||
                      (shown.format == Qt::AutoText && Qt::mightBeRichText(shown.text));
    view_->setProperty(renderedProperty, rich);
    if (rich)
        view_->setHtml(shown.text);
    else
        view_->setPlainText(shown.text);
    measured_.reset(view_->document()->clone());
}

// The height of the text at `width` (contents margins included) and, if asked, the width its
// lines take, measured in a copy so that the view keeps its own layout.
int WrappingLabel::measure(int width, qreal* usedWidth) const {
    const QMargins margins = contentsMargins();
    measured_->setTextWidth(qMax(1, width - margins.left() - margins.right()));
    const qreal height = measured_->size().height();
    if (usedWidth)
        *usedWidth = measured_->idealWidth();
    return int(std::ceil(height)) + margins.top() + margins.bottom();
}

} // namespace tarnwick
