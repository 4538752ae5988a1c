#include "TarnwickPlatform/VerifiedSeal.h"

#include "TarnwickPlatform/CodeSignature.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

namespace tarnwick::VerifiedSeal {

namespace Status = CodeSignature::Status;

namespace {

// Nothing when there are no anchors: then nothing is trusted.
openssl::Store storeOf(const openssl::Certificates& anchors, std::time_t at) {
    if (sk_X509_num(anchors.get()) == 0)
        return nullptr;
    openssl::Store store(X509_STORE_new());
    for (int i = 0; i < sk_X509_num(anchors.get()); ++i)
        X509_STORE_add_cert(store.get(), sk_X509_value(anchors.get(), i));
    // Code signing certificates are not for mail, whatever the CMS default says.
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
    X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store.get()), at);
    return store;
}

// Checks the signature over the manifest, then the chain to a trusted root; gives the
// signer's certificate.
std::int32_t check(CMS_ContentInfo* cms, const QByteArray& manifest,
                   const openssl::Certificates& anchors, std::time_t at,
                   openssl::Certificate& signer) {
    const openssl::Bio content = openssl::memory(manifest);
    if (CMS_verify(cms, nullptr, nullptr, content.get(), nullptr,
                   CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        return Status::signatureInvalid;
    const openssl::Store store = storeOf(anchors, at);
    const openssl::Bio again = openssl::memory(manifest);
    if (!store || CMS_verify(cms, nullptr, store.get(), again.get(), nullptr, CMS_BINARY) != 1)
        return Status::untrusted;
    STACK_OF(X509)* signers = CMS_get0_signers(cms);
    const bool oneSigner = sk_X509_num(signers) == 1;
    if (oneSigner) {
        X509* leaf = sk_X509_value(signers, 0);
        X509_up_ref(leaf);
        signer.reset(leaf);
    }
    sk_X509_free(signers);
    return oneSigner ? Status::valid : Status::signatureInvalid;
}

// The span of time in which every certificate given is valid.
struct Period {
    std::time_t from = 0;
    std::time_t until = 0;

    bool contains(std::time_t at) const { return from <= at && at < until; }
};

std::optional<std::time_t> secondsOf(const ASN1_TIME* time) {
    tm parts{};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return std::nullopt;
    return ::timegm(&parts);
}

// Nothing when a certificate's period cannot be read: then the seal is not remembered.
std::optional<Period> narrowed(Period period, STACK_OF(X509) * certificates) {
    for (int i = 0; i < sk_X509_num(certificates); ++i) {
        X509* certificate = sk_X509_value(certificates, i);
        const auto from = secondsOf(X509_get0_notBefore(certificate));
        const auto until = secondsOf(X509_get0_notAfter(certificate));
        if (!from || !until)
            return std::nullopt;
        period.from = std::max(period.from, *from);
        period.until = std::min(period.until, *until);
    }
    return period;
}

struct Remembered {
    QByteArray manifest;
    QByteArray signature;
    QByteArray anchors;
    Period period;
    std::shared_ptr<const Seal> seal;
};

std::mutex lock;
std::optional<Remembered>& remembered() {
    static std::optional<Remembered> last;
    return last;
}

std::shared_ptr<const Seal> recalled(const QByteArray& manifest, const QByteArray& signature,
                                     const QByteArray& anchors, std::time_t at) {
    const std::lock_guard guard(lock);
    const std::optional<Remembered>& last = remembered();
    const bool same = last && last->manifest == manifest && last->signature == signature &&
                      last->anchors == anchors && last->period.contains(at);
    return same ? last->seal : nullptr;
}

void remember(Remembered verified) {
    const std::lock_guard guard(lock);
    remembered() = std::move(verified);
}

// The period of the chain lies within that of all the certificates the signature carries
// and all the anchors.
std::optional<Period> periodOf(CMS_ContentInfo* cms, const openssl::Certificates& anchors) {
    const openssl::Certificates carried(CMS_get1_certs(cms));
    const auto period =
        narrowed({std::numeric_limits<std::time_t>::min(), std::numeric_limits<std::time_t>::max()},
                 anchors.get());
    return period ? narrowed(*period, carried.get()) : std::nullopt;
}

} // namespace

Outcome verify(const QByteArray& manifest, const QByteArray& signature, const QByteArray& anchors,
               std::time_t at) {
    if (auto seal = recalled(manifest, signature, anchors, at))
        return {Status::valid, std::move(seal)};
    const openssl::Bio signatureBio = openssl::memory(signature);
    const openssl::Cms cms(d2i_CMS_bio(signatureBio.get(), nullptr));
    auto sealed = CodeManifest::fromBytes(manifest);
    if (!cms || !sealed)
        return {Status::signatureInvalid, nullptr};
    const openssl::Certificates trusted = openssl::certificatesOf(anchors);
    openssl::Certificate signer;
    if (const auto status = check(cms.get(), manifest, trusted, at, signer);
        status != Status::valid)
        return {status, nullptr};
    auto seal = std::make_shared<const Seal>(Seal{std::move(*sealed), std::move(signer)});
    if (const auto period = periodOf(cms.get(), trusted))
        remember({manifest, signature, anchors, *period, seal});
    return {Status::valid, std::move(seal)};
}

} // namespace tarnwick::VerifiedSeal
