#pragma once

#include "TarnwickApp/Model/Clock.h"
#include "TarnwickCore/Bridge/Bridge.h"
#include "TarnwickCore/Upkeep/AppLog.h"
#include "TarnwickCore/Upkeep/AppUpdate.h"
#include "TarnwickCore/Upkeep/RestartHelper.h"
#include "TarnwickCore/Upkeep/UpdateLock.h"
#include "TarnwickPlatform/Defaults.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QWidget;

namespace tarnwick {

class Bundle;

// The application's one upkeep object for updates: notices an update that the engine staged
// (or one that is only available), badges the launcher icon, asks the person once per staged
// version, restarts into it on request or after half an hour of idleness, and starts the
// installation at quit. Main thread only.
class Updates final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<tarnwick::StagedUpdate> staged READ staged NOTIFY stagedChanged)
    Q_PROPERTY(
        std::optional<tarnwick::AvailableUpdate> available READ available NOTIFY availableChanged)
    Q_PROPERTY(std::optional<QString> refusal READ refusal NOTIFY refusalChanged)

public:
    using Spawn = std::function<qint32(const QStringList& argv, const TextMap& env,
                                       std::optional<int> inherits)>;
    // Sets the launcher badge's text; nothing clears it.
    using Badge = std::function<void(const std::optional<QString>& text)>;
    using Answer = std::function<void(bool restartNow)>;
    using Prompt = std::function<void(const QString& version, Answer answer)>;
    using Now = std::function<QDateTime()>;

    // How often the update files are read again.
    static constexpr std::chrono::seconds checkEvery{300};
    // The badge text while an update is staged: an upward arrow.
    static inline const QString badgeText = QStringLiteral("\u2191");

    // What the controller works with. `standard` fills in the running application's values
    // and the desktop's actions; tests replace what they observe.
    struct Setup {
        std::shared_ptr<Defaults> defaults = {};
        AppLog log = {};
        QString running = {};
        QString bundlePath = {};
        Spawn spawn = RestartHelper::spawnDetached;
        std::function<void()> terminate = {};
        Badge badge = {};
        // Empty: `update-helper.lock` beside the log.
        QString lockFile = {};
        std::shared_ptr<Clock> clock = Clock::steady();
        Now now = QDateTime::currentDateTimeUtc;

        // The bundle's short version string and path, the launcher badge, and a terminate that
        // asks the application to quit.
        static Setup standard(std::shared_ptr<Defaults> defaults, const Bundle& bundle, AppLog log);
    };

    explicit Updates(Setup setup, QObject* parent = nullptr);
    ~Updates() override;

    // Checks once, then every 300 s; watches the person's input; ticks the idle check every
    // 60 s. Called once when launching has finished.
    void start();
    // Reads both update files again and publishes what they hold.
    std::optional<StagedUpdate> check();
    // Asks about the staged update once per version, while a titled window is on screen.
    void promptIfDue();
    // The person's request to restart into the staged update.
    void restartToUpdate();
    void idleTick();
    // Starts the restart script; the refusal reason when it was not started.
    std::optional<QString> startHelper(RestartHelper::Mode mode, const QString& version);
    // At quit: installs a staged update without reopening, unless a script was already started.
    void startAtQuit();

    const std::optional<StagedUpdate>& staged() const { return staged_; }
    const std::optional<AvailableUpdate>& available() const { return available_; }
    const std::optional<QString>& refusal() const { return refusal_; }
    const QString& running() const { return running_; }
    const AppLog& log() const { return log_; }
    const QString& lockFile() const { return lockFile_; }
    const std::optional<UpdateLock::Holder>& inProgress() const { return inProgress_; }
    bool helperStarted() const { return helperStarted_; }

    // Hooks the dashboard window replaces: whether a question or dashboard action is under way,
    // and the update alert.
    std::function<bool()> workInFlight = [] { return false; };
    std::function<bool()> windowOnScreen = anyTitledWindowOnScreen;
    std::function<bool()> active = applicationActive;
    std::optional<Prompt> prompt;

    // Some window of the application is visible, not minimized, and has a title bar.
    static bool anyTitledWindowOnScreen();
    // The window is a normal window or dialog with a title bar.
    static bool titled(const QWidget* window);
    static bool applicationActive();

signals:
    void stagedChanged();
    void availableChanged();
    void refusalChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setStaged(const std::optional<StagedUpdate>& value);
    void setAvailable(const std::optional<AvailableUpdate>& value);
    void setRefusal(const std::optional<QString>& value);
    std::optional<QString> promptedVersion() const;
    void restart(const QString& trigger, RestartHelper::Mode mode);
    void record(const QString& code, const AppLog::Fields& fields) const;
    TextMap scriptEnvironment(const QString& workspace) const;

    static QCoro::Task<> checkPeriodically(QPointer<Updates> updates, std::shared_ptr<Clock> clock,
                                           std::stop_token stop);
    static QCoro::Task<> tickWhileIdle(QPointer<Updates> updates, std::shared_ptr<Clock> clock,
                                       std::stop_token stop);

    std::optional<StagedUpdate> staged_;
    std::optional<AvailableUpdate> available_;
    std::optional<QString> refusal_;
    QString running_;
    AppLog log_;
    std::shared_ptr<Defaults> defaults_;
    QString bundlePath_;
    Spawn spawn_;
    QString lockFile_;
    std::shared_ptr<UpdateLock> lock_;
    std::optional<UpdateLock::Holder> inProgress_;
    std::function<void()> terminate_;
    Badge badge_;
    bool prompting_ = false;
    bool helperStarted_ = false;
    std::optional<std::stop_source> schedule_;
    std::optional<std::stop_source> idleTimer_;
    bool inputMonitor_ = false;
    std::shared_ptr<Clock> clock_;
    Now now_;
    QDateTime lastSeen_;
    QDateTime lastInput_;
};

} // namespace tarnwick
