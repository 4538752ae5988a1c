#pragma once

#include "TarnwickPlatform/LoginItemService.h"

#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

// The login item as a freedesktop autostart entry in $XDG_CONFIG_HOME/autostart/, named after
// the bundle identifier, that starts the bundle's program with --background.
class XdgAutostart final : public LoginItemService {
public:
    // Opens a folder in the desktop's file manager.
    using FolderOpener = std::function<void(const QString& folder)>;

    static const QString fileName;

    // The running program's bundle, the standard autostart folder and xdg-open.
    XdgAutostart();
    // `program` is nothing when the program runs outside a bundle.
    XdgAutostart(QString folder, std::optional<QString> program, FolderOpener opener);

    static QString standardFolder();
    // The entry's contents for this program; nothing for a path that cannot be written
    // into the entry's command line safely.
    static std::optional<QByteArray> entry(const QString& program);

    QString entryPath() const;

    Status status() const override;
    void registerItem() override;
    void unregisterItem() override;
    void openSettings() override;

private:
    QString folder_;
    std::optional<QString> program_;
    FolderOpener opener_;
};

} // namespace tarnwick
