#include "TarnwickCore/Secrets/SecretEngine.h"

#include "TarnwickPlatform/Bundle.h"
#include "TarnwickPlatform/CodeSignature.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace tarnwick::SecretEngine {

const QString relativePath = QStringLiteral("Contents/Resources/engine/bin/project-tarnwick");
const QString bundleId = QStringLiteral(TARNWICK_BUNDLE_ID);
const QString teamKey = QStringLiteral("TarnwickTeamID");

namespace {

bool isTeamIdentifier(const QString& team) {
    return team.size() == 10 && std::all_of(team.cbegin(), team.cend(), [](QChar c) {
               return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
           });
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

std::optional<QString> requirement(const std::optional<QString>& team) {
    if (!team || !isTeamIdentifier(*team))
        return std::nullopt;
    return QStringLiteral("anchor apple generic and identifier \"") + bundleId +
           QStringLiteral("\" and certificate leaf[field.1.2.840.113635.100.6.1.13] exists and "
                          "certificate leaf[subject.OU] = \"") +
           *team + u'"';
}

std::optional<QString> resolve(const QString& bundle, const std::optional<QString>& team,
                               const SignatureCheck& signatureValid,
                               const ExecutableCheck& isExecutable) {
    const auto required = requirement(team);
    if (!required)
        return std::nullopt;
    const QString engine = QDir(bundle).filePath(relativePath);
    if (!isExecutable(engine))
        return std::nullopt;
    if (!signatureValid(bundle, *required))
        return std::nullopt;
    return engine;
}

bool ownSignatureValid(const QString& bundle, const QString& requirement,
                       const QByteArray& anchorsPem) {
    const auto code = CodeSignature::staticCode(bundle);
    if (!code)
        return false;
    const auto required = CodeSignature::requirement(requirement);
    if (!required)
        return false;
    const std::uint32_t flags = CodeSignature::checkAllArchitectures |
                                CodeSignature::checkNestedCode | CodeSignature::strictValidate;
    return CodeSignature::checkValidity(*code, *required, flags, anchorsPem) ==
           CodeSignature::Status::valid;
}

std::optional<QString> live() {
    const Bundle bundle = Bundle::main();
    const auto signatureValid = [](const QString& path, const QString& requirement) {
        return ownSignatureValid(path, requirement);
    };
    return resolve(bundle.path(), bundle.infoString(teamKey), signatureValid, isExecutableFile);
}

} // namespace tarnwick::SecretEngine
