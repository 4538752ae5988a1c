#pragma once

#include <QStringView>

namespace tarnwick {

// The number of Unicode scalar values in a text: a surrogate pair counts once, and so does a
// lone surrogate (it stands for one replacement character).
qsizetype scalarCount(QStringView text);

} // namespace tarnwick
