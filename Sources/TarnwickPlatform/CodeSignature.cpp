/*
 * Checks a bundle on disk against the seal in its own signature folder. The manifest and signature
 * bytes are read first and verified together, then the signer's certificate and the sealed
 * identifier are held against the requirement, and after that the bundle is scanned and compared
 * with the sealed manifest. Each stage relies on the one before it, so the manifest is not used as
 * a reference until its signature has passed. The first failing stage decides the status returned.
 */
#include "TarnwickPlatform/CodeSignature.h"

#include "TarnwickPlatform/CodeManifest.h"
#include "TarnwickPlatform/FileDigests.h"
#include "TarnwickPlatform/OpenSslHandles.h"
#include "TarnwickPlatform/VerifiedSeal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarnwick::CodeSignature {

namespace {

// A file of the seal folder, read only when it is a plain file of its own.
std::optional<QByteArray> sealFile(const QString& bundle, const QString& name) {
    const QString path =
        QDir(bundle).filePath(QStringLiteral("Contents/%1/%2").arg(CodeManifest::sealFolder, name));
    const QFileInfo info(path);
    // QFileInfo::isFile follows links, so a link has to be ruled out separately.
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The search starts at -1, before the first entry, so with several units in the subject the first
// one is returned. A certificate without a unit gives nothing, which is different from an empty
// unit.
std::optional<QString> organizationalUnit(X509* certificate) {
    X509_NAME* subject = X509_get_subject_name(certificate);
    const int index = X509_NAME_get_index_by_NID(subject, NID_organizationalUnitName, -1);
    if (index < 0)
        return std::nullopt;
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    // ASN1_STRING_to_UTF8 allocates the buffer itself; the text is copied into the QString before
    // OPENSSL_free releases it.
    unsigned char* text = nullptr;
    const int size = ASN1_STRING_to_UTF8(&text, data);
    if (size < 0)
        return std::nullopt;
    QString result = QString::fromUtf8(reinterpret_cast<const char*>(text), size);
    OPENSSL_free(text);
    return result;
}

// The 1 makes OBJ_txt2obj accept the dotted number form alone, not OpenSSL's object names. Text
// that is no object identifier gives a null object and counts as an absent extension.
bool hasExtension(X509* certificate, const QString& oid) {
    const openssl::Object object(OBJ_txt2obj(oid.toLatin1().constData(), 1));
    return object && X509_get_ext_by_OBJ(certificate, object.get(), -1) >= 0;
}

// An empty optional never equals a string, so a leaf without a unit fails even when the required
// unit is the empty text.
bool satisfies(const CodeManifest& sealed, X509* leaf, const Requirement& requirement) {
    return sealed.identifier == requirement.identifier &&
           hasExtension(leaf, requirement.markerOid) &&
           organizationalUnit(leaf) == requirement.organizationalUnit;
}

// The two flags look in opposite directions. With checkNestedCode alone an added file passes, and
// with strictValidate alone a changed or missing sealed file passes; 0x8 | 0x10 = 0x18 demands an
// exact match both ways.
std::int32_t compareContents(const CodeManifest& sealed, const CodeManifest& present,
                             std::uint32_t flags) {
    if (flags & checkNestedCode) {
        for (auto it = sealed.files.cbegin(); it != sealed.files.cend(); ++it) {
            // Presence is tested first because value() gives an empty string for an absent key,
            // which would report a missing file as modified.
            if (!present.files.contains(it.key()))
                return Status::resourceMissing;
            if (present.files.value(it.key()) != it.value())
                return Status::resourceModified;
        }
        for (auto it = sealed.symlinks.cbegin(); it != sealed.symlinks.cend(); ++it) {
            if (!present.symlinks.contains(it.key()))
                return Status::resourceMissing;
            if (present.symlinks.value(it.key()) != it.value())
                return Status::resourceModified;
        }
    }
    if (flags & strictValidate) {
        const bool unsealed =
            !present.unsealable.isEmpty() ||
            std::any_of(present.files.keyBegin(), present.files.keyEnd(),
                        [&](const QString& path) { return !sealed.files.contains(path); }) ||
            std::any_of(present.symlinks.keyBegin(), present.symlinks.keyEnd(),
                        [&](const QString& path) { return !sealed.symlinks.contains(path); });
        if (unsealed)
            return Status::resourceUnsealed;
    }
    return Status::valid;
}

// The held file may have been swapped for another at its path since it was opened.
bool isSealed(const CodeManifest& sealed, const HeldFile& held) {
    // The manifest names its files from Contents/.
    const QString contents = QStringLiteral("Contents/");
    // The prefix is cut off before it is tested: Contents/Info.plist becomes Info.plist, the
    // manifest's form. For a path that does not begin with Contents/ the name is meaningless, and
    // the startsWith test below rejects it.
    const QString name = held.relative.mid(contents.size());
    const auto digest = FileDigests::ofDescriptor(held.fd);
    return digest && held.relative.startsWith(contents) && sealed.files.contains(name) &&
           sealed.files.value(name) == *digest;
}

} // namespace

std::optional<StaticCode> staticCode(const QString& bundle) {
    const QFileInfo contents(QDir(bundle).filePath(QStringLiteral("Contents")));
    if (contents.isSymLink() || !contents.isDir())
        return std::nullopt;
    return StaticCode{bundle};
}

// The pattern is anchored at both ends, so text before or after it fails the match. The marker
// needs at least two number groups: field.1.2.3 yields the marker 1.2.3, while field.1 does not
// match.
std::optional<Requirement> requirement(const QString& text) {
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
        R"re(anchor apple generic and identifier "([^"]*)" and certificate leaf\[field\.)re"
        R"re(([0-9]+(?:\.[0-9]+)+)\] exists and certificate leaf\[subject\.OU\] = "([^"]*)")re")));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return Requirement{match.captured(1), match.captured(2), match.captured(3)};
}

std::int32_t checkValidity(const StaticCode& code, const Requirement& requirement,
                           std::uint32_t flags, const QByteArray& anchorsPem,
                           const std::optional<HeldFile>& held) {
    // Both files are needed; a bundle with just one of them counts as not signed.
    const auto manifestBytes = sealFile(code.bundle, CodeManifest::resourcesName);
    const auto signatureBytes = sealFile(code.bundle, CodeManifest::signatureName);
    if (!manifestBytes || !signatureBytes)
        return Status::notSigned;
    const VerifiedSeal::Outcome verified =
        VerifiedSeal::verify(*manifestBytes, *signatureBytes, anchorsPem);
    if (verified.status != Status::valid)
        return verified.status;
    // This reference points into the seal that verified holds, so verified must stay alive for the
    // comparisons below.
    const CodeManifest& sealed = verified.seal->manifest;
    if (!satisfies(sealed, verified.seal->signer.get(), requirement))
        return Status::requirementFailed;
    const auto present = CodeManifest::scan(code.bundle, sealed.identifier);
    if (!present)
        return Status::resourceMissing;
    if (const auto status = compareContents(sealed, *present, flags); status != Status::valid)
        return status;
    // The held file is checked whatever the flags say, through its descriptor and not its path. A
    // digest that cannot be read, an unlisted name and a wrong digest all end as resourceModified.
    return !held || isSealed(sealed, *held) ? Status::valid : Status::resourceModified;
}

} // namespace tarnwick::CodeSignature
