#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

// The application bundle that holds a program: `X.app/Contents/bin/<exe>` lies in bundle
// `X.app`. Outside a bundle (tests, the build tree) the executable's folder stands for it.
class Bundle {
public:
    // The running program's bundle, found once from /proc/self/exe. It is kept for the whole
    // run, so it stays right even after an update replaces the files on disk.
    static Bundle main();
    static Bundle at(const QString& executablePath);
    // The bundle folder at `path` (ending in ".app") with the executable that its Info.plist
    // names under CFBundleExecutable in Contents/bin/; nothing when the path is no bundle or
    // the name is missing or would lead out of Contents/bin/.
    static std::optional<Bundle> folder(const QString& path);

    // The bundle folder, or the executable's folder outside a bundle.
    const QString& path() const { return path_; }
    bool isBundle() const { return isBundle_; }
    const QString& executablePath() const { return executablePath_; }
    QString executableDirectory() const;
    // Contents/Resources of a bundle; nothing outside one.
    std::optional<QString> resourceDirectory() const;
    // A string value of Contents/Info.plist; nothing outside a bundle, when the file is
    // missing or unreadable, or when the key is absent or holds another type.
    std::optional<QString> infoString(const QString& key) const;

private:
    Bundle(QString executablePath, QString path, bool isBundle);

    QString executablePath_;
    QString path_;
    bool isBundle_;
};

} // namespace tarnwick
