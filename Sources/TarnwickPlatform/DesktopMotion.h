#pragma once

#include <QObject>
#include <QString>

namespace tarnwick {

// The desktop's wish for fewer animations, read from the settings portal: GNOME's
// `enable-animations` turned off or KDE's animation speed factor at 0. The answer comes
// asynchronously and follows later changes; until a desktop answers, motion is on.
class DesktopMotion final : public QObject {
    Q_OBJECT
public:
    static inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");

    // Asks the settings portal at `service` on the session bus; nothing without a bus.
    explicit DesktopMotion(const QString& service = portalService, QObject* parent = nullptr);

    // The one reader of the run, created on first use.
    static DesktopMotion& shared();

    bool reduced() const { return reduced_; }

signals:
    void reducedChanged(bool reduced);

private:
    void read(const QString& service, const QString& group, const QString& key);
    void adopt(const QString& group, const QString& key, const QVariant& value);

    bool reduced_ = false;
};

} // namespace tarnwick
