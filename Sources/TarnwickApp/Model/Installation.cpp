#include "TarnwickApp/Model/Model.h"

#include "TarnwickPlatform/FileName.h"

#include <QDir>
#include <QFileInfo>

namespace tarnwick {
namespace {

QStringList engineCandidates(const QString& home) {
    return {home + QStringLiteral("/.local/bin/project-tarnwick"),
            home + QStringLiteral("/.local/share/project-tarnwick-venv/bin/project-tarnwick"),
            QStringLiteral("/opt/homebrew/bin/project-tarnwick"),
            QStringLiteral("/usr/local/bin/project-tarnwick")};
}

std::optional<QString> storedText(const Defaults& defaults, const QString& key) {
    const std::optional<QJsonValue> value = defaults.value(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

QString discoveredEngine(const QString& home) {
    const QStringList candidates = engineCandidates(home);
    for (const QString& candidate : candidates) {
        // Under a home folder whose name is not text the candidate is a look-alike: a program
        // planted there is never proposed.
        if (!FileName::isExact(candidate))
            continue;
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return candidate;
    }
    // The virtual environment's path, so the first call names what is missing.
    return candidates.at(1);
}

} // namespace

Model::Installation Model::configured(const Defaults& defaults) {
    const QString home = QDir::homePath();
    std::optional<QString> executable = storedText(defaults, QStringLiteral("executable"));
    if (!executable)
        executable = discoveredEngine(home);
    const std::optional<QString> workspace = storedText(defaults, QStringLiteral("workspace"));
    return {*executable,
            workspace.value_or(home + QStringLiteral("/.local/share/project-tarnwick-full"))};
}

} // namespace tarnwick
