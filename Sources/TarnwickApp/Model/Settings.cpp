#include "TarnwickApp/Model/Model.h"

#include "TarnwickCore/Text/CharacterClasses.h"
#include "TarnwickPlatform/FileName.h"

#include <QFileInfo>

namespace tarnwick {
namespace {

// Spaces and tabs only, of every kind (a pasted no-break space too): a line break in a path is
// the person's, not padding.
QString trimmedBlanks(const QString& text) {
    return trimmed(text, isSpaceOrTab).toString();
}

// The path with links and dot segments resolved, or nothing when it does not exist.
std::optional<QString> realPath(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? std::nullopt : std::optional(real);
}

std::optional<bool> switchOf(const QJsonObject& reply) {
    const QJsonValue on = reply.value(QStringLiteral("on"));
    return on.isBool() ? std::optional(on.toBool()) : std::nullopt;
}

TextMap analyticsRequest(const QString& op) {
    return {{QStringLiteral("op"), op}};
}

} // namespace

QString Model::resolved(const QString& path) {
    const QString trimmed = trimmedBlanks(path);
    // A name that was not text is not resolved: its look-alike, or a link planted there, would
    // turn it into another folder that then looks like a good choice.
    if (!trimmed.startsWith(QLatin1Char('/')) || !FileName::isExact(trimmed))
        return trimmed;
    if (const std::optional<QString> real = realPath(trimmed))
        return *real;
    // A workspace that does not exist yet: resolve the folder it will be made in. A trailing
    // slash still names the folder itself, not an empty last component.
    QString folder = trimmed;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QFileInfo file(folder);
    const std::optional<QString> parent = realPath(file.path());
    if (!parent)
        return trimmed;
    return *parent == QStringLiteral("/") ? *parent + file.fileName()
                                          : *parent + QLatin1Char('/') + file.fileName();
}

QCoro::Task<> Model::saveSettings() {
    setWorkspace(resolved(workspace_));
    setExecutable(trimmedBlanks(executable_));
    const bool changed = executable_ != activeExecutable_ || workspace_ != activeWorkspace_;
    // A path whose name was not text is never written down; the check below says what is
    // wrong with it, and the next launch keeps the last paths stored.
    const bool exact = FileName::isExact(executable_) && FileName::isExact(workspace_);
    const bool stored = exact && storePaths();
    if (changed)
        resetInstallation(executable_, workspace_);
    assign(savedAt_, std::nullopt, &Model::savedAtChanged);
    if (changed)
        assign(dashboardMode_, DashboardMode{}, &Model::dashboardModeChanged);
    co_await refresh();
    co_await refreshDashboard();
    // Settings that will not be there at the next launch were not saved.
    if (connected_ && stored)
        assign(savedAt_, std::optional(QDateTime::currentDateTime()), &Model::savedAtChanged);
}

bool Model::storePaths() {
    const bool stored = defaults_->setValue(QStringLiteral("executable"), executable_) &&
                        defaults_->setValue(QStringLiteral("workspace"), workspace_);
    noteStored(Stored::paths, stored);
    return stored;
}

void Model::resetInstallation(const QString& executable, const QString& workspace) {
    setQuestion({});
    setScope({});
    assign(projects_, QList<Conversation>(), &Model::projectsChanged);
    assign(version_, QString(), &Model::versionChanged);
    generation_ = QUuid::createUuid();
    activeExecutable_ = executable;
    activeWorkspace_ = workspace;
    stopPolling();
    assign(busy_, false, &Model::busyChanged);
    assign(job_, std::nullopt, &Model::jobChanged);
    sending_ = false;
    assign(dashboardWorking_, false, &Model::dashboardWorkingChanged);
    assign(dashboardFailure_, std::nullopt, &Model::dashboardFailureChanged);
    setSelected(std::nullopt);
    clearTurns();
    assign(conversations_, QList<Conversation>(), &Model::conversationsChanged);
    assign(ready_, false, &Model::readyChanged);
    assign(connected_, false, &Model::connectedChanged);
}

void Model::noteStored(Stored settings, bool stored) {
    std::set<Stored> unsaved = unsaved_;
    if (stored)
        unsaved.erase(settings);
    else
        unsaved.insert(settings);
    assign(unsaved_, std::move(unsaved), &Model::unsavedChanged);
}

QCoro::Task<> Model::setAnalytics(bool on) {
    const Reply reply = co_await attemptWithin(
        QStringLiteral("analytics"),
        analyticsRequest(on ? QStringLiteral("on") : QStringLiteral("off")), assistantTimeout);
    if (reply.error) {
        co_await loadAnalytics();
        co_return;
    }
    assign(analyticsOn_, switchOf(reply.object), &Model::analyticsOnChanged);
}

QCoro::Task<> Model::loadAnalytics(std::stop_token stop) {
    const Reply reply =
        co_await attemptWithin(QStringLiteral("analytics"),
                               analyticsRequest(QStringLiteral("status")), assistantTimeout, stop);
    // A load that its section gave up on tells nothing about the switch.
    if (stop.stop_requested())
        co_return;
    assign(analyticsOn_, reply.error ? std::nullopt : switchOf(reply.object),
           &Model::analyticsOnChanged);
}

} // namespace tarnwick
