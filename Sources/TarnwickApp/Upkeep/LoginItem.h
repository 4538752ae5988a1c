#pragma once

#include "TarnwickCore/Upkeep/AppLifecycle.h"
#include "TarnwickCore/Upkeep/AppLog.h"
#include "TarnwickPlatform/Defaults.h"
#include "TarnwickPlatform/LoginItemService.h"

#include <QList>
#include <QObject>

#include <memory>

namespace tarnwick {

// Keeps the desktop's login item in line with the person's choice to open at login, logs what
// it did, and publishes the permissions that are missing because of it.
class LoginItem final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QList<tarnwick::MissingPermission> missing READ missing NOTIFY missingChanged)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY unsavedChanged)

public:
    LoginItem(std::shared_ptr<Defaults> defaults, AppLog log,
              std::shared_ptr<LoginItemService> service, QObject* parent = nullptr);

    // Reconciles the login item with the stored choice and publishes what is missing.
    QList<MissingPermission> apply();

    // The stored choice; absent or not a Boolean counts as on.
    bool enabled() const;
    // Stores the choice and reconciles at once; a choice that cannot be stored changes nothing
    // and is published as unsaved.
    void setEnabled(bool on);
    const QList<MissingPermission>& missing() const { return missing_; }
    // The person's last choice could not be stored.
    bool unsaved() const { return unsaved_; }

    // Shows the person the desktop's start-up applications; changes nothing here.
    void openSettings();

signals:
    void enabledChanged();
    void missingChanged();
    void unsavedChanged();

private:
    LoginItemStatus status() const;
    // Runs the policy's action; true when registering was wanted and failed.
    bool act(LoginItemPolicy::Action action);
    void record(const QString& event, const QString& code, const AppLog::Fields& fields = {});

    std::shared_ptr<Defaults> defaults_;
    AppLog log_;
    std::shared_ptr<LoginItemService> service_;
    QList<MissingPermission> missing_;
    bool unsaved_ = false;
};

} // namespace tarnwick
