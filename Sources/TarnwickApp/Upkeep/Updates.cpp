#include "TarnwickApp/Upkeep/Updates.h"

#include "TarnwickApp/Model/Model.h"
#include "TarnwickPlatform/Bundle.h"
#include "TarnwickPlatform/LauncherBadge.h"

#include <QCoreApplication>

namespace tarnwick {

Updates::Setup Updates::Setup::standard(std::shared_ptr<Defaults> defaults, const Bundle& bundle,
                                        AppLog log) {
    auto launcher = std::make_shared<DBusLauncherBadge>(QStringLiteral(TARNWICK_BUNDLE_ID));
    return {
        .defaults = std::move(defaults),
        .log = std::move(log),
        .running =
            bundle.infoString(QStringLiteral("CFBundleShortVersionString")).value_or(QString()),
        .bundlePath = bundle.path(),
        .terminate = [] { QCoreApplication::quit(); },
        .badge = [launcher](const std::optional<QString>& text) { launcher->set(text); },
    };
}

Updates::Updates(Setup setup, QObject* parent)
    : QObject(parent), running_(std::move(setup.running)), log_(std::move(setup.log)),
      defaults_(std::move(setup.defaults)), bundlePath_(std::move(setup.bundlePath)),
      spawn_(std::move(setup.spawn)),
      lockFile_(setup.lockFile.isEmpty() ? UpdateLock::file(log_.file) : setup.lockFile),
      terminate_(std::move(setup.terminate)), badge_(std::move(setup.badge)),
      clock_(std::move(setup.clock)), now_(std::move(setup.now)), lastSeen_(now_()),
      lastInput_(lastSeen_) {}

Updates::~Updates() {
    for (auto* loop : {&schedule_, &idleTimer_}) {
        if (*loop)
            (*loop)->request_stop();
    }
}

std::optional<StagedUpdate> Updates::check() {
    setStaged(UpdateState::read(Model::configured(*defaults_).workspace, running_));
    setAvailable(staged_ ? std::nullopt
                         : UpdateState::readAvailable(Model::configured(*defaults_).workspace));
    return staged_;
}

void Updates::promptIfDue() {
    if (prompting_ || !prompt || !staged_)
        return;
    const std::optional<QString> prompted = promptedVersion();
    if (!UpdatePrompt::shouldPrompt(staged_->version, prompted, windowOnScreen()))
        return;
    // Stored before asking, so each version is asked about once, whatever the answer and even
    // when the application quits while the alert is up.
    defaults_->setValue(UpdatePrompt::key, staged_->version);
    prompting_ = true;
    (*prompt)(staged_->version, [self = QPointer<Updates>(this)](bool restartNow) {
        if (!self)
            return;
        self->prompting_ = false;
        if (restartNow)
            self->restartToUpdate();
    });
}

std::optional<QString> Updates::promptedVersion() const {
    const std::optional<QJsonValue> stored = defaults_->value(UpdatePrompt::key);
    if (!stored || !stored->isString())
        return std::nullopt;
    return stored->toString();
}

void Updates::setStaged(const std::optional<StagedUpdate>& value) {
    const bool changed = staged_ != value;
    staged_ = value;
    if (badge_)
        badge_(staged_ ? std::optional(badgeText) : std::nullopt);
    if (changed)
        emit stagedChanged();
}

void Updates::setAvailable(const std::optional<AvailableUpdate>& value) {
    if (available_ == value)
        return;
    available_ = value;
    emit availableChanged();
}

void Updates::setRefusal(const std::optional<QString>& value) {
    if (refusal_ == value)
        return;
    refusal_ = value;
    emit refusalChanged();
}

} // namespace tarnwick
