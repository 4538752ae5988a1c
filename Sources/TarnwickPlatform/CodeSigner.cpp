/*
 * Builds the seal of a bundle in memory and then writes it into the bundle's signature folder. The
 * scan becomes manifest bytes, those bytes are signed with the leaf's key, and the two results are
 * stored as separate files. Scanning and signing finish before the folder is created, so an
 * unsuitable bundle or key throws without changing the disk.
 */
#include "TarnwickPlatform/CodeSigner.h"

#include "TarnwickPlatform/CodeManifest.h"
#include "TarnwickPlatform/OpenSslHandles.h"

#include <QDir>
#include <QSaveFile>

namespace tarnwick {

namespace {

// One entry that cannot be sealed stops the signing, and the error names all such entries at once.
CodeManifest sealableManifest(const QString& bundle, const QString& identifier) {
    const auto manifest = CodeManifest::scan(bundle, identifier);
    if (!manifest)
        throw SigningError("not a bundle: " + bundle.toStdString());
    if (!manifest->unsealable.isEmpty())
        throw SigningError("cannot seal: " + manifest->unsealable.join(u", ").toStdString());
    return *manifest;
}

QByteArray signatureOf(const QByteArray& manifest, const QByteArray& chainPem,
                       const QByteArray& keyPem) {
    openssl::Certificates chain = openssl::certificatesOf(chainPem);
    // sk_X509_shift takes the first certificate off the stack and hands its ownership over, so the
    // leaf needs its own handle. The stack then holds the intermediates alone, and CMS_sign adds
    // the leaf itself. An empty chain gives a null leaf, caught below.
    const openssl::Certificate leaf(sk_X509_shift(chain.get()));
    const openssl::Bio keyBio = openssl::memory(keyPem);
    const openssl::Key key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!leaf || !key || X509_check_private_key(leaf.get(), key.get()) != 1)
        throw SigningError("the key does not belong to the first certificate of the chain");
    const openssl::Bio content = openssl::memory(manifest);
    // CMS_DETACHED leaves the manifest out of the signature, and CMS_BINARY keeps its bytes from
    // being translated as text, so the signature covers exactly the bytes that are stored.
    const openssl::Cms cms(
        CMS_sign(leaf.get(), key.get(), chain.get(), content.get(), CMS_DETACHED | CMS_BINARY));
    const openssl::Bio out(BIO_new(BIO_s_mem()));
    if (!cms || i2d_CMS_bio(out.get(), cms.get()) != 1)
        throw SigningError("the signature could not be made");
    char* data = nullptr;
    // The data pointer refers to memory owned by the BIO, so the bytes are copied out before it is
    // released.
    const long size = BIO_get_mem_data(out.get(), &data);
    return QByteArray(data, size);
}

// A short write or failed commit throws; without a commit, QSaveFile leaves an existing file as it
// was.
void writeSealFile(const QDir& folder, const QString& name, const QByteArray& bytes) {
    QSaveFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw SigningError("cannot write " + file.fileName().toStdString());
}

} // namespace

void signBundle(const QString& bundle, const QString& identifier, const QByteArray& chainPem,
                const QByteArray& keyPem) {
    const QByteArray manifest = sealableManifest(bundle, identifier).toBytes();
    const QByteArray signature = signatureOf(manifest, chainPem, keyPem);
    const QDir folder(
        QDir(bundle).filePath(QStringLiteral("Contents/") + CodeManifest::sealFolder));
    // mkpath also succeeds when the folder already exists, so a bundle can be signed again.
    if (!folder.mkpath(QStringLiteral(".")))
        throw SigningError("cannot create " + folder.path().toStdString());
    writeSealFile(folder, CodeManifest::resourcesName, manifest);
    writeSealFile(folder, CodeManifest::signatureName, signature);
}

} // namespace tarnwick
