#include "Support/TestCertificates.hpp"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tovrin {
namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    X509* certificate = X509_new();
    check(certificate != nullptr, "X509_new");
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : certificate;
    addExtension(certificate, signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(certificate, signer, NID_authority_key_identifier, "keyid:always");
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
        addExtension(certificate, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    } else {
        addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    check(X509_sign(certificate, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return certificate;
}

} // namespace

TestCertificates::TestCertificates(const std::filesystem::path& folder) {
    m_authorityKey.reset(EVP_EC_gen("P-256"));
    m_serverKey.reset(EVP_EC_gen("P-256"));
    check(m_authorityKey && m_serverKey, "key generation");
    m_authority.reset(makeCertificate(m_authorityKey.get(), "Tovrin Test Authority", nullptr, nullptr, 1));
    m_serverCertificate.reset(
        makeCertificate(m_serverKey.get(), "127.0.0.1", m_authority.get(), m_authorityKey.get(), 2));
    m_authorityFile = folder / "test-authority.pem";
    FILE* file = std::fopen(m_authorityFile.c_str(), "w");
    check(file != nullptr, "open the authority file");
    const bool written = PEM_write_X509(file, m_authority.get()) == 1;
    std::fclose(file);
    check(written, "write the authority file");
}

} // namespace tovrin
