#include "TarnwickApp/Assistant/Labels.h"

#include "TarnwickApp/Look/Rendered.h"
#include "TarnwickApp/Look/Symbols.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QResizeEvent>
#include <QTextDocument>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

namespace tarnwick {
namespace {

// A wrapping label whose height comes from its width alone. QLabel would also lay its text
// out at no width at all and at a width of its own choosing to find its minimum and preferred
// sizes, which for a long answer costs more than showing it.
//
// A label that shows rich or selectable text keeps it in a document, and QLabel lays that
// document out twice for every height asked and again after every resize, each time shaping
// the whole text anew: a transcript turn paid for five or six layouts of its answer before it
// was first drawn. Such a label measures its height in a document of its own, remembered for
// the last width and text, and keeps its layout through resizes that leave its width as it was.
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override {
        return wordWrap() ? QSize(0, fontMetrics().lineSpacing()) : QLabel::minimumSizeHint();
    }
    QSize sizeHint() const override { return wordWrap() ? minimumSizeHint() : QLabel::sizeHint(); }

    int heightForWidth(int width) const override {
        if (!wordWrap() || !keepsDocument() || text().isEmpty())
            return QLabel::heightForWidth(width);
        if (width != measured_.width || text() != measured_.text)
            measured_ = {width, measure(width), text()};
        return measured_.height;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // A change of height alone moves no line break: the text keeps its layout.
            const QSize old = static_cast<QResizeEvent*>(event)->oldSize();
            if (old.isValid() && old.width() == width())
                return QFrame::event(event);
        } else if (event->type() == QEvent::FontChange ||
                   event->type() == QEvent::ContentsRectChange) {
            measured_ = {};
        }
        return QLabel::event(event);
    }

private:
    struct Measured {
        int width = -1;
        int height = -1;
        QString text;
    };

    bool keepsDocument() const {
        return textFormat() == Qt::RichText ||
               (textInteractionFlags() &
                (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) != 0;
    }

    // The height QLabel gives for `width`, from one layout of the text as QLabel sets it out.
    int measure(int width) const {
        static QTextDocument document;
        const QMargins margins = contentsMargins();
        // Without a page, the settings below do not each lay the previous text out again.
        document.setPageSize(QSizeF(0, 0));
        document.setDefaultFont(font());
        QTextOption option = document.defaultTextOption();
        option.setAlignment(alignment());
        option.setWrapMode(QTextOption::WordWrap);
        document.setDefaultTextOption(option);
        document.setDocumentMargin(0);
        if (textFormat() == Qt::RichText)
            document.setHtml(text());
        else
            document.setPlainText(text());
        document.setTextWidth(std::max(width - margins.left() - margins.right() - 2 * margin(), 0));
        const int height =
            qCeil(document.size().height()) + 2 * margin() + margins.top() + margins.bottom();
        return std::max(height, minimumHeight());
    }

    mutable Measured measured_;
};

// Drawing a symbol renders its icon at every size; a transcript shows the same few symbols in
// every turn, so each is drawn once per tint and size.
QPixmap symbolPixmap(const QString& name, const QColor& tint, int side) {
    static QHash<QString, QPixmap> drawn;
    const QString key = name + u'/' + tint.name(QColor::HexArgb) + u'/' + QString::number(side);
    auto found = drawn.constFind(key);
    if (found == drawn.cend())
        found = drawn.insert(key, symbol(name, tint).pixmap(side, side));
    return *found;
}

} // namespace

QLabel* makeLabel(const QString& text, Format format, const QFont& font, const QColor& color,
                  bool selectable, QWidget* parent) {
    auto* label = new WrappedLabel(parent);
    // Engine texts are never read as markup: only `rendered` makes rich text.
    label->setTextFormat(format == Format::plain ? Qt::PlainText : Qt::RichText);
    label->setText(format == Format::plain ? text : rendered(text));
    label->setFont(font);
    label->setWordWrap(true);
    label->setOpenExternalLinks(false);
    setTextColor(label, color);
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setCursor(Qt::IBeamCursor);
    }
    // QLabel fills its document and sets its options before it gives it a width, and each step
    // lays the text out anew; without a page the document waits for the width.
    if (auto* document = label->findChild<QTextDocument*>())
        document->setPageSize(QSizeF(0, 0));
    return label;
}

QLabel* makeSymbol(const QString& name, const QColor& tint, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAccessibleName(QString());
    label->setFocusPolicy(Qt::NoFocus);
    setSymbol(label, name, tint, font);
    return label;
}

void setSymbol(QLabel* label, const QString& name, const QColor& tint, const QFont& font) {
    const int side = QFontMetrics(font).height();
    label->setPixmap(symbolPixmap(name, tint, side));
    label->setFixedSize(side, side);
    label->setProperty("symbol", name);
    label->setProperty("tint", tint);
}

} // namespace tarnwick
