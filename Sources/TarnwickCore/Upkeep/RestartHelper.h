#pragma once

#include "TarnwickCore/Bridge/Bridge.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick::RestartHelper {

// What the restart script does with the application once the update is installed.
enum class Mode { restart, background, quit };

std::optional<Mode> modeFromRawValue(const QString& raw);
QString rawValue(Mode mode);

// Everything the restart script needs: the application to wait for, the engine step to run,
// and how to reopen the application afterwards.
struct Plan {
    qint32 pid = 0;
    QString engine;
    QString workspace;
    QString bundle;
    Mode mode = Mode::restart;
    QString log;
    QString opener;
    QString version;

    // Why the plan cannot run, or nothing.
    std::optional<QString> refusal() const;
    // /bin/sh -c <script> tarnwick-update <pid> <engine> <workspace> <bundle> <mode> <log>
    // <opener> <version>; checks nothing.
    QStringList argv() const;

    bool operator==(const Plan&) const = default;
};

// The engine arguments of the installation step.
extern const QStringList engineCommand;

// The helper programs that ship beside the application's executable.
QString openerPath();
QString extractorPath();

// The restart script's text, reading the engine's output with the extractor at `extractor`.
QString script(const QString& extractor = extractorPath());

// Starts argv[0] (an absolute path) in a new session with its standard streams on /dev/null,
// `inherits` (when given) as descriptor 3 and no other descriptor, and returns its process
// identifier without waiting for it. Throws BridgeError::configuration for an empty or
// relative program and BridgeError::failed when the start fails.
qint32 spawnDetached(const QStringList& argv, const TextMap& env, std::optional<int> inherits);

} // namespace tarnwick::RestartHelper
