#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

// Record keys in ascending order of the code points of their composed forms, so that
// upper-case ASCII letters come before lower-case ones and an accented key sorts the same
// however it was typed.
QStringList sortedKeys(QStringList keys);

} // namespace tarnwick
