#include "TarnwickApp/Assistant/Labels.h"

#include "TarnwickApp/Look/Rendered.h"
#include "TarnwickApp/Look/Symbols.h"

#include <QFontMetrics>
#include <QLabel>

namespace tarnwick {
namespace {

// A wrapping label whose height comes from its width alone. QLabel would also lay its text
// out at no width at all and at a width of its own choosing to find its minimum and preferred
// sizes, which for a long answer costs more than showing it.
class WrappedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override {
        return wordWrap() ? QSize(0, fontMetrics().lineSpacing()) : QLabel::minimumSizeHint();
    }
    QSize sizeHint() const override { return wordWrap() ? minimumSizeHint() : QLabel::sizeHint(); }
};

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
    label->setPixmap(symbol(name, tint).pixmap(side, side));
    label->setFixedSize(side, side);
    label->setProperty("symbol", name);
    label->setProperty("tint", tint);
}

} // namespace tarnwick
