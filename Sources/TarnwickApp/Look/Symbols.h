#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace tarnwick {

// The icon for a described system symbol name ("gearshape", "checkmark.circle.fill", ...),
// drawn from the symbolic icon theme and tinted with `tint`.
QIcon symbol(const QString& name, const QColor& tint);
// `icon` at `size` points square, every visible pixel in `tint`.
QPixmap tinted(const QIcon& icon, int size, const QColor& tint);

} // namespace tarnwick
