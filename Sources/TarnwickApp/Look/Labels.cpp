#include "TarnwickApp/Look/Labels.h"

#include "TarnwickApp/Text/LabelAccessible.h"
#include "TarnwickApp/Text/WrappingLabel.h"

namespace tarnwick {
WrappingLabel* textLabel(const QFont& font, const QColor& color, bool selectable, QWidget* parent) {
    auto* label = new WrappingLabel(parent);
    label->setFont(font);
    setTextColor(label, color);
    label->setSelectable(selectable);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void markAsHeading(WrappingLabel* label) {
    presentAs(label, LabelPresence::heading);
}

void hideFromAccessibility(QWidget* label) {
    label->setFocusPolicy(Qt::NoFocus);
    presentAs(label, LabelPresence::hidden);
}

} // namespace tarnwick
