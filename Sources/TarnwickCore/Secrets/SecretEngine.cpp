#include "TarnwickCore/Secrets/SecretEngine.h"

#include "TarnwickPlatform/Bundle.h"
#include "TarnwickPlatform/CodeSignature.h"
#include "TarnwickPlatform/FileName.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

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

} // namespace

std::optional<QString> requirement(const std::optional<QString>& team) {
    if (!team || !isTeamIdentifier(*team))
        return std::nullopt;
    return QStringLiteral("anchor apple generic and identifier \"") + bundleId +
           QStringLiteral("\" and certificate leaf[field.1.2.840.113635.100.6.1.13] exists and "
                          "certificate leaf[subject.OU] = \"") +
           *team + u'"';
}

std::optional<TrustedEngine> resolve(const QString& bundle, const std::optional<QString>& team,
                                     const SignatureCheck& signatureValid,
                                     const ExecutableOpen& openExecutable) {
    const auto required = requirement(team);
    // A bundle path that is not the exact name of the running bundle leads to another one.
    if (!required || !FileName::isExact(bundle))
        return std::nullopt;
    const QString engine = QDir(bundle).filePath(relativePath);
    auto file = std::make_shared<UniqueFd>(openExecutable(engine));
    if (file->get() < 0)
        return std::nullopt;
    if (!signatureValid(bundle, *required, file->get()))
        return std::nullopt;
    return TrustedEngine{engine, std::move(file)};
}

bool ownSignatureValid(const QString& bundle, const QString& requirement, int engine,
                       const QByteArray& anchorsPem) {
    const auto code = CodeSignature::staticCode(bundle);
    if (!code)
        return false;
    const auto required = CodeSignature::requirement(requirement);
    if (!required)
        return false;
    const std::uint32_t flags = CodeSignature::checkAllArchitectures |
                                CodeSignature::checkNestedCode | CodeSignature::strictValidate;
    return CodeSignature::checkValidity(*code, *required, flags, anchorsPem,
                                        CodeSignature::HeldFile{relativePath, engine}) ==
           CodeSignature::Status::valid;
}

UniqueFd openExecutable(const QString& path) {
    UniqueFd file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return {};
    return file;
}

std::optional<TrustedEngine> live() {
    const Bundle bundle = Bundle::main();
    const auto signatureValid = [](const QString& path, const QString& requirement, int engine) {
        return ownSignatureValid(path, requirement, engine);
    };
    return resolve(bundle.path(), bundle.infoString(teamKey), signatureValid, openExecutable);
}

} // namespace tarnwick::SecretEngine
