#pragma once

#include "TarnwickCore/Bridge/UniqueFd.h"
#include "TarnwickPlatform/CodeSignature.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// The engine of the application's own bundle once its signature was checked: its path, and
// the very file that was checked, held open so that this file and no other is started.
struct TrustedEngine {
    QString path;
    std::shared_ptr<const UniqueFd> file;

    // An engine known by its path only (tests that never start it).
    TrustedEngine(QString path, std::shared_ptr<const UniqueFd> file = {})
        : path(std::move(path)), file(std::move(file)) {}

    bool operator==(const TrustedEngine&) const = default;
};

// Finds the engine inside the application's own bundle, once the bundle's signature is
// verified; secret actions run only through that engine.
namespace SecretEngine {

extern const QString relativePath;
extern const QString bundleId;
// The Info.plist key of the developer team that must have signed the bundle.
extern const QString teamKey;

// Checks the bundle against the requirement, and that the open file `engine` is the engine
// sealed in it.
using SignatureCheck =
    std::function<bool(const QString& bundle, const QString& requirement, int engine)>;
// Opens the file at the path when it is an executable regular file; an empty descriptor
// otherwise.
using ExecutableOpen = std::function<UniqueFd(const QString& path)>;

// The requirement a signature must meet; nothing unless the team identifier is 10 capitals
// or digits.
std::optional<QString> requirement(const std::optional<QString>& team);
// The engine, or nothing. The signature is examined only when the engine is there, and after
// the engine was opened, so that the file checked is the file held.
std::optional<TrustedEngine> resolve(const QString& bundle, const std::optional<QString>& team,
                                     const SignatureCheck& signatureValid,
                                     const ExecutableOpen& openExecutable);
// The whole bundle is validated against the requirement, not the engine file alone. The
// anchors are the build's own trusted roots; tests name others.
bool ownSignatureValid(const QString& bundle, const QString& requirement, int engine,
                       const QByteArray& anchorsPem = CodeSignature::trustedRoots());
// The open engine file, when it is an executable regular file.
UniqueFd openExecutable(const QString& path);
// The verified engine inside the running application; every call checks again.
std::optional<TrustedEngine> live();

} // namespace SecretEngine

} // namespace tarnwick
