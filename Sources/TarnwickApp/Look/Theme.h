#pragma once

#include "TarnwickApp/Model/Tone.h"

#include <QColor>

namespace tarnwick::Theme {

// The palette's colours as opaque sRGB colours; the look is light only.
QColor bg();
QColor panel();
QColor raised();
QColor text();
QColor muted();
QColor border();
QColor borderStrong();
QColor accent();
QColor accentHover();
QColor onAccent();
QColor accentSoft();
QColor focus();

// The standard gap between elements, in device-independent pixels.
int gap();
// The length of the hover animation (ease-out), in milliseconds.
int hoverMilliseconds();

} // namespace tarnwick::Theme

namespace tarnwick {

// The strong colour and the soft fill of a tone.
QColor toneColor(Tone tone);
QColor toneFill(Tone tone);

} // namespace tarnwick
