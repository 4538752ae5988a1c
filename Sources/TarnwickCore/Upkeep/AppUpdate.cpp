#include "TarnwickCore/Upkeep/AppUpdate.h"

#include "TarnwickPlatform/BoundedFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace tarnwick {

namespace {

bool onlyAsciiDigits(const QString& piece) {
    return !piece.isEmpty() && std::all_of(piece.begin(), piece.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

QString inWorkspace(const QString& workspace, const char* relative) {
    const QString separator =
        workspace.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return workspace + separator + QLatin1String(relative);
}

std::optional<QByteArray> readWorkspaceFile(const QString& workspace, const QString& path) {
    if (!workspace.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Never through a symbolic link as the last component.
    const BoundedRead read = readBoundedFile(path, UpdateState::sizeLimit, LastLink::refuse);
    if (read.kind != BoundedRead::Kind::content)
        return std::nullopt;
    return read.content;
}

// The named member of a JSON object document, when it is itself an object.
std::optional<QJsonObject> memberObject(const std::optional<QByteArray>& content,
                                        const char* member) {
    if (!content)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QLatin1String(member));
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

bool atLeast(const QDateTime& since, const QDateTime& now, std::chrono::seconds span) {
    return since.isValid() && now.isValid() &&
           since.msecsTo(now) >= std::chrono::milliseconds(span).count();
}

} // namespace

std::optional<AppVersion::Parts> AppVersion::parse(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char('.'));
    if (pieces.size() != 3)
        return std::nullopt;
    Parts parts{};
    for (qsizetype i = 0; i < 3; ++i) {
        bool fits = false;
        parts[i] = pieces[i].toLongLong(&fits);
        if (!onlyAsciiDigits(pieces[i]) || !fits)
            return std::nullopt;
    }
    return parts;
}

bool AppVersion::isNewer(const QString& version, const QString& than) {
    const auto a = parse(version);
    const auto b = parse(than);
    return a && b && *a > *b;
}

const QString UpdateState::installCommand = QStringLiteral("project-tarnwick full update --apply");

QString UpdateState::file(const QString& workspace) {
    return inWorkspace(workspace, "store/maintenance.json");
}

QString UpdateState::checkFile(const QString& workspace) {
    return inWorkspace(workspace, "store/update-check.json");
}

std::optional<StagedUpdate> UpdateState::read(const QString& workspace, const QString& running) {
    return pending(readWorkspaceFile(workspace, file(workspace)), running);
}

std::optional<AvailableUpdate> UpdateState::readAvailable(const QString& workspace) {
    return available(readWorkspaceFile(workspace, checkFile(workspace)));
}

std::optional<StagedUpdate> UpdateState::pending(const std::optional<QByteArray>& content,
                                                 const QString& running) {
    const auto app = memberObject(content, "app");
    if (!app || app->value(QStringLiteral("result")) != QStringLiteral("waiting-for-quit"))
        return std::nullopt;
    const QJsonValue version = app->value(QStringLiteral("pending"));
    if (!version.isString() || !AppVersion::isNewer(version.toString(), running))
        return std::nullopt;
    return StagedUpdate{version.toString()};
}

std::optional<AvailableUpdate> UpdateState::available(const std::optional<QByteArray>& content) {
    const auto found = memberObject(content, "available");
    if (!found)
        return std::nullopt;
    const QJsonValue version = found->value(QStringLiteral("version"));
    if (!version.isString() || !AppVersion::parse(version.toString()))
        return std::nullopt;
    return AvailableUpdate{version.toString()};
}

const QString UpdatePrompt::key = QStringLiteral("updatePromptedVersion");

bool UpdatePrompt::shouldPrompt(const std::optional<QString>& staged,
                                const std::optional<QString>& prompted, bool windowOnScreen) {
    return staged && AppVersion::parse(*staged) && windowOnScreen && prompted != staged;
}

bool IdleRestart::shouldRestart(const Observation& observation, const QDateTime& now) {
    const bool idle = observation.staged && !observation.windowOnScreen && !observation.active &&
                      !observation.workInFlight;
    return idle && atLeast(observation.lastSeen, now, after) &&
           atLeast(observation.lastInput, now, after);
}

} // namespace tarnwick
