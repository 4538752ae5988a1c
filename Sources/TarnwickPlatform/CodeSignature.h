#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarnwick {

// The code signature of an application bundle: a manifest of everything under Contents/
// (Contents/_CodeSignature/CodeResources) and a detached CMS signature of it with the
// signer's certificate chain (Contents/_CodeSignature/CodeSignature).
namespace CodeSignature {

enum Flag : std::uint32_t {
    checkAllArchitectures = 0x1,
    // Every sealed file must match its digest.
    checkNestedCode = 0x8,
    // Nothing unsealed may lie in the bundle.
    strictValidate = 0x10,
};

namespace Status {
inline constexpr std::int32_t valid = 0;
inline constexpr std::int32_t notSigned = -1;
inline constexpr std::int32_t signatureInvalid = -2;
inline constexpr std::int32_t untrusted = -3;
inline constexpr std::int32_t requirementFailed = -4;
inline constexpr std::int32_t resourceModified = -5;
inline constexpr std::int32_t resourceMissing = -6;
inline constexpr std::int32_t resourceUnsealed = -7;
} // namespace Status

// A bundle on disk, not yet examined.
struct StaticCode {
    QString bundle;
};

// What a signature must satisfy: the sealed identifier, a marker extension on the leaf
// certificate, and the leaf's organisational unit. The anchor is the build's trusted roots.
struct Requirement {
    QString identifier;
    QString markerOid;
    QString organizationalUnit;

    bool operator==(const Requirement&) const = default;
};

// A file of the bundle that the caller holds open to use it after the check: it must be the
// very file sealed at `relative` (a path inside the bundle, beginning with Contents/),
// whatever lies at that path now.
struct HeldFile {
    QString relative;
    int fd = -1;
};

// The root certificates (PEM) chosen when the program was built; empty trusts nothing.
QByteArray trustedRoots();

// Nothing when the path is no bundle folder.
std::optional<StaticCode> staticCode(const QString& bundle);
// Understands exactly the form the trusted-engine look-up builds; nothing for any other text.
std::optional<Requirement> requirement(const QString& text);
// Status::valid, or the first reason the bundle fails. Files unchanged since an earlier
// check are not read again, and a seal with the very bytes of one verified before is not
// verified again while its certificates are valid.
std::int32_t checkValidity(const StaticCode& code, const Requirement& requirement,
                           std::uint32_t flags, const QByteArray& anchorsPem = trustedRoots(),
                           const std::optional<HeldFile>& held = std::nullopt);
} // namespace CodeSignature

} // namespace tarnwick
