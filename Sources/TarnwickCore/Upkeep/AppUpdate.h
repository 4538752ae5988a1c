#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>
#include <optional>

namespace tarnwick {

// A version is exactly three dot-separated decimal numbers, such as 1.4.0.
namespace AppVersion {
using Parts = std::array<qint64, 3>;

std::optional<Parts> parse(const QString& text);
// True only when both texts parse and `version` is greater part by part.
bool isNewer(const QString& version, const QString& than);
} // namespace AppVersion

// An update that the engine staged; it waits for the application to quit.
struct StagedUpdate {
    QString version;
    bool operator==(const StagedUpdate&) const = default;
};

// A version that the engine's update check found but did not stage.
struct AvailableUpdate {
    QString version;
    bool operator==(const AvailableUpdate&) const = default;
};

// Readers of the two files that the engine writes into the workspace. Anything missing,
// too large, malformed or not a regular file yields nothing, and so does a workspace whose
// name is not text: its decoded path names a look-alike folder.
namespace UpdateState {
extern const QString installCommand;
constexpr qint64 sizeLimit = 1024 * 1024;

QString file(const QString& workspace);
QString checkFile(const QString& workspace);
std::optional<StagedUpdate> read(const QString& workspace, const QString& running);
std::optional<AvailableUpdate> readAvailable(const QString& workspace);
std::optional<StagedUpdate> pending(const std::optional<QByteArray>& content,
                                    const QString& running);
std::optional<AvailableUpdate> available(const std::optional<QByteArray>& content);
} // namespace UpdateState

namespace UpdatePrompt {
// The defaults key of the last staged version the person was asked about.
extern const QString key;

bool shouldPrompt(const std::optional<QString>& staged, const std::optional<QString>& prompted,
                  bool windowOnScreen);
} // namespace UpdatePrompt

namespace IdleRestart {
constexpr std::chrono::seconds after{1800};
constexpr std::chrono::seconds every{60};

struct Observation {
    bool staged = false;
    bool windowOnScreen = false;
    bool active = false;
    bool workInFlight = false;
    QDateTime lastSeen;
    QDateTime lastInput;
    bool operator==(const Observation&) const = default;
};

bool shouldRestart(const Observation& observation, const QDateTime& now);
} // namespace IdleRestart

} // namespace tarnwick
