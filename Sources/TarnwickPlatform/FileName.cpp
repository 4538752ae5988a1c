#include "TarnwickPlatform/FileName.h"

namespace tarnwick::FileName {

bool isExact(const QString& path) {
    return path.isValidUtf16() && !path.contains(QChar::ReplacementCharacter);
}

} // namespace tarnwick::FileName
