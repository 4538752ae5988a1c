#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// What a bundle's Contents/ holds, as the code signature seals it: every file with its
// SHA-256 and every symbolic link with its target text. Contents/_CodeSignature/ holds the
// seal itself and is left out.
struct CodeManifest {
    QString identifier;
    QMap<QString, QString> files;
    QMap<QString, QString> symlinks;
    // Entries that cannot be sealed: links that leave Contents/ or dangle, and anything
    // that is neither a file, a folder nor a link.
    QStringList unsealable;

    static const QString sealFolder;
    static const QString resourcesName;
    static const QString signatureName;

    // Reads the bundle's Contents/ as it is now; nothing when Contents/ is no real folder.
    static std::optional<CodeManifest> scan(const QString& bundle, const QString& identifier);
    // The stored form; the same manifest always gives the same bytes.
    QByteArray toBytes() const;
    static std::optional<CodeManifest> fromBytes(const QByteArray& bytes);

    bool operator==(const CodeManifest&) const = default;
};

} // namespace tarnwick
