#include "TarnwickCore/Upkeep/PrivateFolder.h"

#include "TarnwickPlatform/FileName.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace tarnwick {

bool makePrivateFolder(const QString& path) {
    // A look-alike of a folder whose name is not text is never made.
    if (path.isEmpty() || !FileName::isExact(path))
        return false;
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath() && !makePrivateFolder(parent))
        return false;
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || errno == EEXIST)
        return QFileInfo(path).isDir();
    return false;
}

} // namespace tarnwick
