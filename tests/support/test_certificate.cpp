/*
 * Builds a short-lived self-signed certificate in memory and returns it with its private key as
 * PEM text. SelfSigned makes the key, fills in the certificate, signs it and then writes both out
 * through memory BIOs. A step that is checked and fails throws runtime_error, and the owning
 * pointers release the OpenSSL objects.
 */
#include "support/test_certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace Norq::Testing {

namespace {

// The free function is part of the type, so the pointers below need no deleter argument and store
// none.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

std::string Drain(BIO* bio) {
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the bytes are copied out before the BIO is
    // freed.
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<size_t>(size));
}

}  // namespace

TestCertificate TestCertificate::SelfSigned(const std::string& subjectAltName) {
    Key key(EVP_EC_gen("prime256v1"));
    Cert cert(X509_new());
    if (!key || !cert) throw std::runtime_error("cannot make the test certificate");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    // Offsets are in seconds from now, so the certificate is valid for one hour.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Norq test"), -1, -1,
                               0);
    // Issuer and subject are the same name, as a self-signed certificate requires. The name
    // belongs to the certificate and is not freed here.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert.get(), cert.get(), nullptr, nullptr, 0);
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, subjectAltName.c_str());
    if (!san) throw std::runtime_error("bad subject alternative names: " + subjectAltName);
    // The certificate stores its own copy, so the extension is freed right after.
    X509_add_ext(cert.get(), san, -1);
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers the fields set above. Success returns the
    // signature's length, so the test is for zero or less, not for 1.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        throw std::runtime_error("cannot sign the test certificate");

    TestCertificate out;
    Bio certBio(BIO_new(BIO_s_mem()));
    Bio keyBio(BIO_new(BIO_s_mem()));
    if (!certBio || !keyBio || PEM_write_bio_X509(certBio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        throw std::runtime_error("cannot write the test certificate");
    }
    out.certificatePem = Drain(certBio.get());
    out.privateKeyPem = Drain(keyBio.get());
    return out;
}

}  // namespace Norq::Testing
