#pragma once

#include "TarnwickPlatform/CodeManifest.h"
#include "TarnwickPlatform/OpenSslHandles.h"

#include <QByteArray>

#include <cstdint>
#include <ctime>
#include <memory>

namespace tarnwick::VerifiedSeal {

// A seal whose signature verified to a trusted root: the manifest it signs and the signer's
// certificate.
struct Seal {
    CodeManifest manifest;
    openssl::Certificate signer;
};

struct Outcome {
    // A CodeSignature::Status.
    std::int32_t status;
    // Set exactly when the status is valid.
    std::shared_ptr<const Seal> seal;
};

// Checks the detached signature over the manifest, and its chain to one of the anchors (PEM)
// at the time `at`. A verified seal is remembered by its exact bytes and anchors, and
// reused only while every certificate of the signature and of the anchors is within its
// validity period, so the outcome is the one a full check would give.
Outcome verify(const QByteArray& manifest, const QByteArray& signature, const QByteArray& anchors,
               std::time_t at = std::time(nullptr));

} // namespace tarnwick::VerifiedSeal
