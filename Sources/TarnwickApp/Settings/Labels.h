#pragma once

#include "TarnwickApp/Look/TextStyle.h"

#include <QColor>

class QLabel;
class QWidget;

namespace tarnwick {

// A plain text that wraps onto as many lines as it needs, in one style and colour.
QLabel* wrappingLabel(TextStyle style, const QColor& colour, QWidget* parent = nullptr);

} // namespace tarnwick
