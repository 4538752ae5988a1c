#pragma once

#include "TarnwickPlatform/CodeSignature.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

// Finds the engine inside the application's own bundle, once the bundle's signature is
// verified; secret actions run only through that engine.
namespace SecretEngine {

extern const QString relativePath;
extern const QString bundleId;
// The Info.plist key of the developer team that must have signed the bundle.
extern const QString teamKey;

using SignatureCheck = std::function<bool(const QString& bundle, const QString& requirement)>;
using ExecutableCheck = std::function<bool(const QString& path)>;

// The requirement a signature must meet; nothing unless the team identifier is 10 capitals
// or digits.
std::optional<QString> requirement(const std::optional<QString>& team);
// The engine's path, or nothing. The signature is examined only when the engine is there.
std::optional<QString> resolve(const QString& bundle, const std::optional<QString>& team,
                               const SignatureCheck& signatureValid,
                               const ExecutableCheck& isExecutable);
// The whole bundle is validated against the requirement, not the engine file alone. The
// anchors are the build's own trusted roots; tests name others.
bool ownSignatureValid(const QString& bundle, const QString& requirement,
                       const QByteArray& anchorsPem = CodeSignature::trustedRoots());
// The verified engine inside the running application; every call checks again.
std::optional<QString> live();

} // namespace SecretEngine

} // namespace tarnwick
