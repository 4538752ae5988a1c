#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace tarnwick {

// Why a bundle could not be signed.
class SigningError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seals a bundle: writes Contents/_CodeSignature/ with the manifest of everything under
// Contents/ and a detached CMS signature of it. `chainPem` holds the signer's certificate
// first, then the intermediates; `keyPem` the signer's private key. Throws SigningError.
void signBundle(const QString& bundle, const QString& identifier, const QByteArray& chainPem,
                const QByteArray& keyPem);

} // namespace tarnwick
