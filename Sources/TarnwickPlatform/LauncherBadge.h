#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

// The badge on the application's icon in the desktop's launcher or taskbar.
class LauncherBadge {
public:
    virtual ~LauncherBadge() = default;

    // Shows a badge when `text` is given and clears it otherwise.
    virtual void set(const std::optional<QString>& text) = 0;
};

// The desktop's launcher API over the session bus: an `Update` signal of
// com.canonical.Unity.LauncherEntry for the application's desktop entry. The API shows counts
// only, so any badge text shows as the count 1. Without a session bus nothing happens.
class DBusLauncherBadge final : public LauncherBadge {
public:
    static inline const QString interface = QStringLiteral("com.canonical.Unity.LauncherEntry");
    static inline const QString path =
        QStringLiteral("/org/tarnwick/ProjectTarnwick/LauncherEntry");

    // `desktopId` names the desktop entry without its ".desktop" suffix.
    explicit DBusLauncherBadge(QString desktopId);

    // "application://<desktopId>.desktop", which launchers match against their entries.
    const QString& appUri() const { return appUri_; }
    void set(const std::optional<QString>& text) override;

private:
    QString appUri_;
};

} // namespace tarnwick
