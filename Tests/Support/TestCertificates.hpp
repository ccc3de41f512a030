#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>

namespace tovrin {

// A throwaway certificate authority and a server certificate it signed for 127.0.0.1 and
// localhost, made at test time so that nothing secret or long-lived is checked in. The
// authority's certificate is written as PEM for TOVRIN_TEST_CA.
class TestCertificates {
public:
    explicit TestCertificates(const std::filesystem::path& folder);

    const std::filesystem::path& authorityFile() const { return m_authorityFile; }
    X509* serverCertificate() const { return m_serverCertificate.get(); }
    EVP_PKEY* serverKey() const { return m_serverKey.get(); }

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    struct CertificateDeleter {
        void operator()(X509* certificate) const { X509_free(certificate); }
    };
    std::unique_ptr<EVP_PKEY, KeyDeleter> m_authorityKey;
    std::unique_ptr<X509, CertificateDeleter> m_authority;
    std::unique_ptr<EVP_PKEY, KeyDeleter> m_serverKey;
    std::unique_ptr<X509, CertificateDeleter> m_serverCertificate;
    std::filesystem::path m_authorityFile;
};

} // namespace tovrin
