#pragma once

#include <QByteArray>
#include <QString>

namespace tarnwick {

// Overwrite a secret where it lies before its memory is released: freed memory keeps what was
// written there until something else takes it. The whole buffer is overwritten, its unused
// capacity too, and with it every copy that shares it; then the value is emptied. Text in
// storage that is not ours to write (a literal) is only emptied.
void wipe(QString& text);
void wipe(QByteArray& bytes);

} // namespace tarnwick
