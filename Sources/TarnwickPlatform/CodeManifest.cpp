#include "TarnwickPlatform/CodeManifest.h"

#include "TarnwickPlatform/FileDigests.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace tarnwick {

const QString CodeManifest::sealFolder = QStringLiteral("_CodeSignature");
const QString CodeManifest::resourcesName = QStringLiteral("CodeResources");
const QString CodeManifest::signatureName = QStringLiteral("CodeSignature");

namespace {

QString linkText(const QString& path) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(path.toStdString(), error);
    return error ? QString() : QString::fromStdString(target.string());
}

bool staysInside(const QFileInfo& link, const QString& root) {
    const QString target = link.canonicalFilePath();
    return !target.isEmpty() && (target == root || target.startsWith(root + u'/'));
}

QJsonObject toJson(const QMap<QString, QString>& map) {
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

std::optional<QMap<QString, QString>> fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    QMap<QString, QString> map;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

} // namespace

std::optional<CodeManifest> CodeManifest::scan(const QString& bundle, const QString& identifier) {
    const QFileInfo contents(QDir(bundle).filePath(QStringLiteral("Contents")));
    if (contents.isSymLink() || !contents.isDir())
        return std::nullopt;
    // Only Contents/ is sealed, so a link may lead nowhere else.
    const QString root = contents.canonicalFilePath();
    // Entries are named from Contents/ whatever spelling of the bundle's path was given.
    const QDir base(contents.absoluteFilePath());
    CodeManifest manifest{identifier, {}, {}, {}};
    // The iterator names every entry from the path it was given, so each entry's name from
    // Contents/ is what follows that path; QDir::relativeFilePath took much of the scan's time,
    // on every secret call.
    const qsizetype prefix = base.path().size() + 1;
    QDirIterator it(base.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        const QString path = entry.filePath();
        const QString relative = path.mid(prefix);
        if (relative == sealFolder || relative.startsWith(sealFolder + u'/'))
            continue;
        if (entry.isSymLink()) {
            if (staysInside(entry, root))
                manifest.symlinks.insert(relative, linkText(path));
            else
                manifest.unsealable.append(relative);
        } else if (entry.isFile()) {
            const auto digest = FileDigests::ofPath(path);
            if (digest)
                manifest.files.insert(relative, *digest);
            else
                manifest.unsealable.append(relative);
        } else if (!entry.isDir()) {
            manifest.unsealable.append(relative);
        }
    }
    return manifest;
}

QByteArray CodeManifest::toBytes() const {
    const QJsonObject object{{QStringLiteral("identifier"), identifier},
                             {QStringLiteral("files"), toJson(files)},
                             {QStringLiteral("symlinks"), toJson(symlinks)}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<CodeManifest> CodeManifest::fromBytes(const QByteArray& bytes) {
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    const QJsonValue identifier = object.value(QStringLiteral("identifier"));
    const auto files = fromJson(object.value(QStringLiteral("files")));
    const auto symlinks = fromJson(object.value(QStringLiteral("symlinks")));
    if (!identifier.isString() || !files || !symlinks)
        return std::nullopt;
    return CodeManifest{identifier.toString(), *files, *symlinks, {}};
}

} // namespace tarnwick
