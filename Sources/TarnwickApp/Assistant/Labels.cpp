#include "TarnwickApp/Assistant/Labels.h"

#include "TarnwickApp/Look/Rendered.h"
#include "TarnwickApp/Look/Symbols.h"

#include "TarnwickApp/Look/WrappingLabel.h"

#include <QFontMetrics>
#include <QLabel>

namespace tarnwick {

QLabel* makeLabel(const QString& text, Format format, const QFont& font, const QColor& color,
                  bool selectable, QWidget* parent) {
    auto* label = new WrappingLabel(parent);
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
