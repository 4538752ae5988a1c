#include "TarnwickApp/Assistant/Labels.h"

#include "TarnwickApp/Look/Symbols.h"

#include "TarnwickApp/Text/WrappingLabel.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>

namespace tarnwick {
namespace {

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

WrappingLabel* makeLabel(const QString& text, Format format, const QFont& font, const QColor& color,
                         bool selectable, QWidget* parent) {
    auto* label = new WrappingLabel(parent);
    if (format == Format::plain)
        label->setText(text);
    else
        label->showRendered(text);
    label->setFont(font);
    setTextColor(label, color);
    label->setSelectable(selectable);
    // Tab reaches it, as it reaches a read-only text view, so the keys can read it.
    if (selectable)
        label->setFocusPolicy(Qt::StrongFocus);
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
