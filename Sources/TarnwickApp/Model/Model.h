#pragma once

#include "TarnwickApp/Model/Clock.h"
#include "TarnwickApp/Model/Conversation.h"
#include "TarnwickApp/Model/DashboardMode.h"
#include "TarnwickApp/Model/Failure.h"
#include "TarnwickApp/Model/PairingAction.h"
#include "TarnwickApp/Model/Turn.h"
#include "TarnwickCore/Bridge/Bridge.h"
#include "TarnwickCore/Dashboard/Ceremony.h"
#include "TarnwickCore/Secrets/PhraseStore.h"
#include "TarnwickCore/Secrets/SecretEngine.h"
#include "TarnwickCore/Secrets/SecretPromptStage.h"
#include "TarnwickCore/Secrets/SecretRequest.h"
#include "TarnwickCore/Text/Localization.h"
#include "TarnwickPlatform/Defaults.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>

namespace tarnwick {

// Stands in for the engine: the reply object of one action. May be called from any thread.
using Transport = std::function<QCoro::Task<QJsonObject>(QString action, TextMap request)>;
// Finds the trusted engine inside the application; may be called from any thread.
using SecretEngineLookup = std::function<std::optional<TrustedEngine>()>;
using PreferredLanguages = std::function<QStringList()>;

// Ends a coroutine of a model that was released while it waited, where it would resume, so that
// nothing of the model is touched after.
class ModelReleased final : public std::exception {
public:
    const char* what() const noexcept override { return "model-released"; }
};

// The one object that holds what the screens show and runs every engine operation.
class Model final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString executable READ executable WRITE setExecutable NOTIFY executableChanged)
    Q_PROPERTY(QString workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(
        tarnwick::AppLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(
        QList<tarnwick::Conversation> conversations READ conversations NOTIFY conversationsChanged)
    Q_PROPERTY(QList<tarnwick::Turn> turns READ turns NOTIFY turnsChanged)
    Q_PROPERTY(QList<tarnwick::Conversation> projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(
        std::optional<QString> selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(QString question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(std::optional<tarnwick::Failure> failure READ failure NOTIFY failureChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString providerStatus READ providerStatus NOTIFY providerStatusChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(std::optional<QString> job READ job NOTIFY jobChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool agentEnabled READ agentEnabled NOTIFY agentEnabledChanged)
    Q_PROPERTY(bool providerConfigured READ providerConfigured NOTIFY providerConfiguredChanged)
    Q_PROPERTY(std::optional<QString> modelState READ modelState NOTIFY modelStateChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(std::optional<QDateTime> savedAt READ savedAt NOTIFY savedAtChanged)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY unsavedChanged)
    Q_PROPERTY(
        std::optional<QString> deleting READ deleting WRITE setDeleting NOTIFY deletingChanged)
    Q_PROPERTY(tarnwick::DashboardMode dashboardMode READ dashboardMode NOTIFY dashboardModeChanged)
    Q_PROPERTY(std::optional<QString> dashboardBuiltAt READ dashboardBuiltAt NOTIFY
                   dashboardBuiltAtChanged)
    Q_PROPERTY(std::optional<tarnwick::Failure> dashboardFailure READ dashboardFailure NOTIFY
                   dashboardFailureChanged)
    Q_PROPERTY(bool dashboardWorking READ dashboardWorking NOTIFY dashboardWorkingChanged)
    Q_PROPERTY(int localeSeed READ localeSeed NOTIFY localeSeedChanged)
    Q_PROPERTY(std::optional<tarnwick::CeremonyScreen> pairing READ pairing NOTIFY pairingChanged)
    Q_PROPERTY(std::optional<tarnwick::Failure> pairingFailure READ pairingFailure NOTIFY
                   pairingFailureChanged)
    Q_PROPERTY(bool pairingBusy READ pairingBusy NOTIFY pairingBusyChanged)
    Q_PROPERTY(QList<tarnwick::SecretRequest> secretRequests READ secretRequests NOTIFY
                   secretRequestsChanged)
    Q_PROPERTY(tarnwick::SecretPromptStage secretStage READ secretStage NOTIFY secretStageChanged)
    Q_PROPERTY(std::optional<tarnwick::Failure> secretFailure READ secretFailure NOTIFY
                   secretFailureChanged)
    Q_PROPERTY(bool secretBusy READ secretBusy NOTIFY secretBusyChanged)
    Q_PROPERTY(std::optional<bool> analyticsOn READ analyticsOn NOTIFY analyticsOnChanged)
    Q_PROPERTY(tarnwick::SecretPromptStage phraseStage READ phraseStage NOTIFY phraseStageChanged)
    Q_PROPERTY(bool phraseSaving READ phraseSaving NOTIFY phraseSavingChanged)
    Q_PROPERTY(std::optional<QString> sendBlocked READ sendBlocked NOTIFY sendBlockedChanged)
    Q_PROPERTY(bool questionBlank READ questionBlank NOTIFY questionBlankChanged)
    Q_PROPERTY(bool canStartServer READ canStartServer NOTIFY canStartServerChanged)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)

public:
    // The longest question, in Unicode scalar values.
    static constexpr qsizetype questionLimit = 6000;
    // The time limit of every assistant action, in seconds.
    static constexpr double assistantTimeout = 20;
    static constexpr double secretTimeout = 30;

    static const QString installGuide;

    explicit Model(std::shared_ptr<Defaults> defaults, std::optional<Transport> transport = {},
                   PreferredLanguages preferredLanguages = Localization::systemPreferredLanguages,
                   std::shared_ptr<PhraseStore> phraseStore = {},
                   std::shared_ptr<Clock> clock = Clock::steady(),
                   SecretEngineLookup secretEngine = SecretEngine::live);
    ~Model() override;

    // The engine program and workspace that a new model starts with.
    struct Installation {
        QString executable;
        QString workspace;
    };
    static Installation configured(const Defaults& defaults);

    // The two doors of every engine action.
    QCoro::Task<QJsonObject> call(QString action, TextMap request, double timeout,
                                  std::stop_token stop = {});
    QCoro::Task<QJsonObject> secretCall(TextMap request, Backend::AfterReply after = {});
    QCoro::Task<std::optional<Backend>> secretBackend();
    static BridgeError untrustedEngine();

    static Failure failureOf(std::exception_ptr error);
    void fail(std::exception_ptr error);

    // Conversations and questions.
    QCoro::Task<> refresh();
    QCoro::Task<> load(QString id);
    QCoro::Task<> send();
    QCoro::Task<> stop();
    // Deletes a conversation (`delete` is a reserved word).
    QCoro::Task<> deleteConversation(QString id);
    void newConversation();
    void selectAdjacent(int offset);
    bool questionBlank() const;

    // Messages: what the person reads for a failure, a limitation of an answer, or a question
    // that cannot be sent yet.
    QString message(const QString& code, const std::optional<QString>& detail) const;
    QString limitation(const QJsonObject& entry) const;
    std::optional<QString> sendBlocked() const;

    // Pairing: one ceremony step at a time, and what the pairing window shows of a screen.
    QCoro::Task<> pairingStep(QString op, std::optional<QString> role = std::nullopt);
    struct PairingText {
        QString title;
        QString body;
        bool operator==(const PairingText&) const = default;
    };
    PairingText pairingText(const CeremonyScreen& screen) const;
    QString pairingReason(const std::optional<QString>& group) const;
    QList<PairingAction> pairingActions(const CeremonyScreen& screen) const;
    QString pairingMessage(const Failure& failure) const;

    // Secret requests
    // Opens the window with this identifier and brings the application forward.
    using WindowOpener = std::function<void(const QString& window)>;
    // The pause after each pass of the secret watch.
    static constexpr std::chrono::seconds secretWatchPause{5};

    // Installed by the application once it can open windows; until then nothing opens.
    void setOpenWindow(WindowOpener opener);
    void startSecretWatch();
    QCoro::Task<> readSecretRequests();
    // Sends the key, or declines when `value` is nothing.
    QCoro::Task<> answerSecret(SecretRequest request, std::optional<QString> value);
    // Stores a valid phrase; false when the phrase breaks the rule or the store fails. The
    // store is written on a worker thread; `phraseSaving` is true meanwhile.
    QCoro::Task<bool> savePhrase(QString text);
    // Reads the phrase store afresh into `phraseStage`, as the phrase settings show it.
    QCoro::Task<> readPhraseStage();
    QString secretMessage(const Failure& failure) const;

    // Dashboard state.
    static constexpr double dashboardTimeout = 20;
    static constexpr double serveTimeout = 75;
    static constexpr double buildTimeout = 300;
    static DashboardMode mode(const QJsonObject& reply, const QString& workspace);
    QCoro::Task<> refreshDashboard();
    // Runs `serve` or `build`; a request while one runs is dropped.
    QCoro::Task<> dashboardAction(QString action, double timeout);
    bool canStartServer() const;
    QString when(const QDateTime& date) const;

    // Settings, usage data and interface language.
    static QString resolved(const QString& path);
    QCoro::Task<> saveSettings();
    QCoro::Task<> setAnalytics(bool on);
    // Reads the switch; a load stopped through `stop` ends its engine call and changes nothing.
    QCoro::Task<> loadAnalytics(std::stop_token stop = {});
    // `en` or `ru`: the language of every text lookup and date.
    QString languageCode() const;
    void adoptPageLocale(const QString& code);

    const QString& executable() const { return executable_; }
    const QString& workspace() const { return workspace_; }
    AppLanguage language() const { return language_; }
    const QList<Conversation>& conversations() const { return conversations_; }
    const QList<Turn>& turns() const { return turns_; }
    const QList<Conversation>& projects() const { return projects_; }
    const std::optional<QString>& selected() const { return selected_; }
    const QString& scope() const { return scope_; }
    const QString& question() const { return question_; }
    const std::optional<Failure>& failure() const { return failure_; }
    const QString& version() const { return version_; }
    const QString& providerStatus() const { return providerStatus_; }
    bool ready() const { return ready_; }
    bool busy() const { return busy_; }
    const std::optional<QString>& job() const { return job_; }
    bool connecting() const { return connecting_; }
    bool connected() const { return connected_; }
    bool agentEnabled() const { return agentEnabled_; }
    bool providerConfigured() const { return providerConfigured_; }
    const std::optional<QString>& modelState() const { return modelState_; }
    int revision() const { return revision_; }
    const std::optional<QDateTime>& savedAt() const { return savedAt_; }
    // A change of the paths or of the language could not be stored: it holds only until quit.
    bool unsaved() const { return !unsaved_.empty(); }
    const std::optional<QString>& deleting() const { return deleting_; }
    const DashboardMode& dashboardMode() const { return dashboardMode_; }
    const std::optional<QString>& dashboardBuiltAt() const { return dashboardBuiltAt_; }
    const std::optional<Failure>& dashboardFailure() const { return dashboardFailure_; }
    bool dashboardWorking() const { return dashboardWorking_; }
    int localeSeed() const { return localeSeed_; }
    const std::optional<CeremonyScreen>& pairing() const { return pairing_; }
    const std::optional<Failure>& pairingFailure() const { return pairingFailure_; }
    bool pairingBusy() const { return pairingBusy_; }
    const QList<SecretRequest>& secretRequests() const { return secretRequests_; }
    const SecretPromptStage& secretStage() const { return secretStage_; }
    const std::optional<Failure>& secretFailure() const { return secretFailure_; }
    bool secretBusy() const { return secretBusy_; }
    std::optional<bool> analyticsOn() const { return analyticsOn_; }
    const SecretPromptStage& phraseStage() const { return phraseStage_; }
    bool phraseSaving() const { return phraseSaving_; }
    // The clock of every wait, also of the waits a screen makes on the model's behalf.
    const std::shared_ptr<Clock>& clock() const { return clock_; }

    void setExecutable(const QString& value);
    void setWorkspace(const QString& value);
    void setLanguage(AppLanguage value);
    void setSelected(const std::optional<QString>& value);
    void setScope(const QString& value);
    void setQuestion(const QString& value);
    void setDeleting(const std::optional<QString>& value);

signals:
    void executableChanged();
    void workspaceChanged();
    void languageChanged();
    void conversationsChanged();
    void turnsChanged();
    void projectsChanged();
    void selectedChanged();
    void scopeChanged();
    void questionChanged();
    void failureChanged();
    void versionChanged();
    void providerStatusChanged();
    void readyChanged();
    void busyChanged();
    void jobChanged();
    void connectingChanged();
    void connectedChanged();
    void agentEnabledChanged();
    void providerConfiguredChanged();
    void modelStateChanged();
    void revisionChanged();
    void savedAtChanged();
    void unsavedChanged();
    void deletingChanged();
    void dashboardModeChanged();
    void dashboardBuiltAtChanged();
    void dashboardFailureChanged();
    void dashboardWorkingChanged();
    void localeSeedChanged();
    void pairingChanged();
    void pairingFailureChanged();
    void pairingBusyChanged();
    void secretRequestsChanged();
    void secretStageChanged();
    void secretFailureChanged();
    void secretBusyChanged();
    void analyticsOnChanged();
    void phraseStageChanged();
    void phraseSavingChanged();
    // The derived values: emitted whenever what they give changes.
    void sendBlockedChanged();
    void questionBlankChanged();
    void canStartServerChanged();
    void languageCodeChanged();

private:
    // The outcome of one engine action: its reply object, or the error it ended with.
    struct Reply {
        QJsonObject object;
        std::exception_ptr error;
    };
    // What the poll task of one job carries.
    struct JobPoll {
        QUuid token;
        QUuid generation;
        QString conversation;
        QString job;
    };

    // Sets a published property and notifies only when the value changed.
    template <typename T, typename U> void assign(T& field, U&& value, void (Model::*changed)()) {
        if (field == value)
            return;
        field = std::forward<U>(value);
        emit(this->*changed)();
    }

    // Emits `changed` whenever one of `inputs` leaves `value` giving something new.
    template <typename T>
    void derive(T (Model::*value)() const, void (Model::*changed)(),
                std::initializer_list<void (Model::*)()> inputs) {
        auto last = std::make_shared<std::decay_t<T>>((this->*value)());
        for (auto input : inputs)
            connect(this, input, this, [this, last, value, changed] {
                auto now = (this->*value)();
                if (now == *last)
                    return;
                *last = std::move(now);
                emit(this->*changed)();
            });
    }
    void deriveValues();

    // The request of the actions that name one conversation or job.
    static TextMap idRequest(const QString& id);
    QCoro::Task<Reply> attempt(QString action, TextMap request, std::stop_token stop = {});
    QCoro::Task<Reply> secretAttempt(TextMap request, Backend::AfterReply after = {});
    // The outcome of an engine call as a value.
    QCoro::Task<Reply> outcome(QCoro::Task<QJsonObject> call);
    static void stopIfReleased(const QPointer<Model>& self);
    void apply(const QJsonObject& status);
    void applyReadiness();
    QCoro::Task<> showChosenConversation();
    QCoro::Task<> refreshStatusQuietly(QUuid generation);
    void clearTurns();
    void publishTurns(QList<Turn> turns);

    void showPairingScreen(const QJsonObject& reply, const QString& op);

    void startPolling(const QString& conversation, const QString& job);
    void stopPolling();
    bool follows(const JobPoll& poll) const;
    QCoro::Task<> finishJob(QString conversation);
    void abandonPolling();
    static QCoro::Task<> poll(QPointer<Model> model, JobPoll poll, std::stop_token stop,
                              std::shared_ptr<Clock> clock);

    // Secret requests
    static QCoro::Task<> watchSecrets(QPointer<Model> model, std::shared_ptr<Clock> clock);
    // Reads the phrase store on a worker thread: a keychain call waits on D-Bus.
    QCoro::Task<SecretPromptStage> storedStage();
    // Reads the stored stage on the engine call's worker when the reply is a readable list.
    Backend::AfterReply stageOfListed(std::shared_ptr<std::optional<SecretPromptStage>> stage);
    // Writes the phrase on a worker thread, where the desktop's unlock prompt may wait for the
    // person; the stage that the outcome leaves.
    QCoro::Task<SecretPromptStage> writePhrase(QString phrase);
    QCoro::Task<> answerUnavailable(QList<SecretRequest> requests);
    void dropSecretRequest(const QString& requestId);

    QCoro::Task<Reply> attemptWithin(QString action, TextMap request, double timeout,
                                     std::stop_token stop = {});
    // Starts over with a new engine or workspace: replies still on their way are dropped.
    void resetInstallation(const QString& executable, const QString& workspace);
    void languageChangedFrom(AppLanguage previous);
    // The settings that a save can leave unstored.
    enum class Stored { paths, language };
    // Publishes whether the last write of these settings was stored.
    void noteStored(Stored settings, bool stored);
    // Writes the edited engine and workspace paths; true when both were stored.
    bool storePaths();

    QString executable_;
    QString workspace_;
    AppLanguage language_ = AppLanguage::system;
    PreferredLanguages preferredLanguages_;
    bool localeFromPage_ = false;
    QList<Conversation> conversations_;
    QList<Turn> turns_;
    QList<Conversation> projects_;
    std::optional<QString> selected_;
    QString scope_;
    QString question_;
    std::optional<Failure> failure_;
    QString version_;
    QString providerStatus_;
    bool ready_ = false;
    bool busy_ = false;
    std::optional<QString> job_;
    bool connecting_ = false;
    bool connected_ = false;
    bool agentEnabled_ = false;
    bool providerConfigured_ = false;
    std::optional<QString> modelState_;
    int revision_ = 0;
    std::optional<QDateTime> savedAt_;
    std::set<Stored> unsaved_;
    std::optional<QString> deleting_;
    DashboardMode dashboardMode_;
    std::optional<QString> dashboardBuiltAt_;
    std::optional<Failure> dashboardFailure_;
    bool dashboardWorking_ = false;
    int localeSeed_ = 0;
    std::optional<CeremonyScreen> pairing_;
    std::optional<Failure> pairingFailure_;
    bool pairingBusy_ = false;
    QList<SecretRequest> secretRequests_;
    SecretPromptStage secretStage_ = SecretPromptStage::needsPhrase();
    std::optional<Failure> secretFailure_;
    bool secretBusy_ = false;
    std::optional<bool> analyticsOn_;
    SecretPromptStage phraseStage_ = SecretPromptStage::needsPhrase();
    bool phraseSaving_ = false;
    std::shared_ptr<PhraseStore> phraseStore_;
    // One keychain call at a time.
    std::shared_ptr<std::mutex> phraseStoreLock_ = std::make_shared<std::mutex>();
    SecretEngineLookup secretEngine_;
    // The secret watch runs for the rest of the run once started; it is never cancelled.
    std::optional<QCoro::Task<>> secretWatch_;
    WindowOpener openWindow_;
    QUuid generation_ = QUuid::createUuid();
    // The running poll task, by its cancellation.
    std::optional<std::stop_source> polling_;
    std::optional<QUuid> pollToken_;
    // The job that the running poller follows.
    std::optional<QString> polledJob_;
    bool sending_ = false;
    std::optional<QString> draftRequest_;
    QString activeExecutable_;
    QString activeWorkspace_;
    std::shared_ptr<Defaults> defaults_;
    std::optional<Transport> transport_;
    std::shared_ptr<Clock> clock_;
};

} // namespace tarnwick
