#include "TarnwickPlatform/Bundle.h"

#include "TarnwickPlatform/BoundedFile.h"
#include "TarnwickPlatform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarnwick {

namespace {

// The largest Info.plist read, in bytes.
constexpr qint64 infoLimit = 1024 * 1024;

} // namespace

Bundle::Bundle(QString executablePath, QString path, bool isBundle)
    : executablePath_(std::move(executablePath)), path_(std::move(path)), isBundle_(isBundle) {}

Bundle Bundle::main() {
    static const Bundle running = at(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    return running;
}

Bundle Bundle::at(const QString& executablePath) {
    const QFileInfo executable(QDir::cleanPath(QFileInfo(executablePath).absoluteFilePath()));
    const QString binDirectory = executable.absolutePath();
    const QFileInfo bin(binDirectory);
    const QFileInfo contents(bin.absolutePath());
    const QFileInfo bundle(contents.absolutePath());
    const bool inBundle = bin.fileName() == QStringLiteral("bin") &&
                          contents.fileName() == QStringLiteral("Contents") &&
                          bundle.fileName().endsWith(QStringLiteral(".app"));
    return Bundle(executable.absoluteFilePath(),
                  inBundle ? bundle.absoluteFilePath() : binDirectory, inBundle);
}

std::optional<Bundle> Bundle::folder(const QString& path) {
    const QString bundlePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!bundlePath.endsWith(QStringLiteral(".app")) || !QFileInfo(bundlePath).isDir())
        return std::nullopt;
    const auto name =
        Bundle(QString(), bundlePath, true).infoString(QStringLiteral("CFBundleExecutable"));
    // U+0000 would cut the name short where the program is started.
    if (!name || name->isEmpty() || name->contains(QLatin1Char('/')) || name->contains(QChar(0)) ||
        *name == QStringLiteral(".") || *name == QStringLiteral(".."))
        return std::nullopt;
    return Bundle(bundlePath + QStringLiteral("/Contents/bin/") + *name, bundlePath, true);
}

QString Bundle::executableDirectory() const {
    return QFileInfo(executablePath_).absolutePath();
}

std::optional<QString> Bundle::resourceDirectory() const {
    if (!isBundle_)
        return std::nullopt;
    return path_ + QStringLiteral("/Contents/Resources");
}

std::optional<QString> Bundle::infoString(const QString& key) const {
    if (!isBundle_)
        return std::nullopt;
    const BoundedRead file =
        readBoundedFile(path_ + QStringLiteral("/Contents/Info.plist"), infoLimit);
    if (file.kind != BoundedRead::Kind::content)
        return std::nullopt;
    const auto info = PropertyList::parse(file.content);
    if (!info || info->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant value = info->toMap().value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace tarnwick
