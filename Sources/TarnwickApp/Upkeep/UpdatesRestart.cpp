#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Upkeep/Updates.h"
#include "TarnwickCore/Upkeep/PrivateFolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace tarnwick {
namespace {

const QString restartEvent = QStringLiteral("update_restart");
const QString installInProgress = QStringLiteral("install-in-progress");

} // namespace

void Updates::restartToUpdate() {
    if (check()) {
        restart(QStringLiteral("person"), RestartHelper::Mode::restart);
        return;
    }
    const QString reason = QStringLiteral("no-update");
    setRefusal(reason);
    record(QStringLiteral("refused"), {{QStringLiteral("trigger"), QStringLiteral("person")},
                                       {QStringLiteral("reason"), reason}});
}

void Updates::restart(const QString& trigger, RestartHelper::Mode mode) {
    if (helperStarted_ || !staged_)
        return;
    const QString version = staged_->version;
    const AppLog::Fields fields{{QStringLiteral("trigger"), trigger},
                                {QStringLiteral("version"), version}};
    record(QStringLiteral("requested"), fields);
    const std::optional<QString> reason = startHelper(mode, version);
    if (!reason) {
        setRefusal(std::nullopt);
        terminate_();
        return;
    }
    AppLog::Fields refused = fields;
    refused.insert(QStringLiteral("reason"), *reason);
    record(QStringLiteral("refused"), refused);
    // Another copy's script will open the application again once it has installed.
    if (*reason == installInProgress && inProgress_ && inProgress_->reopens()) {
        setRefusal(std::nullopt);
        helperStarted_ = true;
        terminate_();
        return;
    }
    setRefusal(reason);
}

std::optional<QString> Updates::startHelper(RestartHelper::Mode mode, const QString& version) {
    const Model::Installation installation = Model::configured(*defaults_);
    const RestartHelper::Plan plan{qint32(QCoreApplication::applicationPid()),
                                   installation.executable,
                                   installation.workspace,
                                   bundlePath_,
                                   mode,
                                   log_.file,
                                   RestartHelper::openerPath(),
                                   version};
    if (const std::optional<QString> refusal = plan.refusal())
        return refusal;
    makePrivateFolder(QFileInfo(log_.file).absolutePath());

    std::shared_ptr<UpdateLock> lock;
    const UpdateLock::Outcome outcome = UpdateLock::acquire(lockFile_, mode, version);
    if (const auto* held = std::get_if<UpdateLock::Held>(&outcome)) {
        inProgress_ = held->holder;
        return installInProgress;
    }
    if (const auto* acquired = std::get_if<UpdateLock::Acquired>(&outcome))
        lock = acquired->lock;

    try {
        spawn_(plan.argv(), scriptEnvironment(installation.workspace),
               lock ? std::optional(lock->fd()) : std::nullopt);
    } catch (const BridgeError&) {
        if (lock)
            lock->release();
        return QStringLiteral("spawn-failed");
    }
    // The application's copy of the lock stays open until it exits.
    lock_ = lock;
    helperStarted_ = true;
    return std::nullopt;
}

void Updates::startAtQuit() {
    if (helperStarted_)
        return;
    if (const std::optional<StagedUpdate> update = check())
        startHelper(RestartHelper::Mode::quit, update->version);
}

TextMap Updates::scriptEnvironment(const QString& workspace) const {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    TextMap environment;
    for (const QString& key : system.keys())
        environment.insert(key, system.value(key));
    environment.insert(QStringLiteral("TARNWICK_HOME"), workspace);
    return environment;
}

void Updates::record(const QString& code, const AppLog::Fields& fields) const {
    log_.record(restartEvent, code, fields, now_());
}

} // namespace tarnwick
