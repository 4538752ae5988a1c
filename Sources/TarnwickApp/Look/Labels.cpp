#include "TarnwickApp/Look/Labels.h"

#include "TarnwickApp/Text/LabelAccessible.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QLabel>

namespace tarnwick {
namespace {

// Text labels and symbols are labels of different types, presented alike.
template <typename Label> void present(Label* label, LabelPresence presence) {
    // What assistive technology does not see, the keys do not reach either.
    if (presence == LabelPresence::hidden)
        label->setFocusPolicy(Qt::NoFocus);
    presentAs(label, presence);
}

} // namespace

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
    present(label, LabelPresence::heading);
}

void markAsHeading(QLabel* label) {
    present(label, LabelPresence::heading);
}

void hideFromAccessibility(WrappingLabel* label) {
    present(label, LabelPresence::hidden);
}

void hideFromAccessibility(QLabel* symbol) {
    present(symbol, LabelPresence::hidden);
}

} // namespace tarnwick
