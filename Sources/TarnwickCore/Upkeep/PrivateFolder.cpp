#include "TarnwickCore/Upkeep/PrivateFolder.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace tarnwick {

bool makePrivateFolder(const QString& path) {
    if (path.isEmpty())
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
