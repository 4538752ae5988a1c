#include "TarnwickApp/Settings/Labels.h"

#include <QLabel>

namespace tarnwick {

QLabel* wrappingLabel(TextStyle style, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font(style));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace tarnwick
