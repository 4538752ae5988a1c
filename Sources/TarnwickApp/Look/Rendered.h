#pragma once

#include <QString>

namespace tarnwick {

// A text from the engine or the message table as rich text for a QLabel (Qt::RichText):
// dash and star lines get a bullet, inline emphasis, strong emphasis and code are styled,
// every line break and space is kept, and no link stays clickable.
QString rendered(const QString& text);

} // namespace tarnwick
