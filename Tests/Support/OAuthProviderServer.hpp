#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace tovrin {

class TestCertificates;

// Both calendar sign-in providers on 127.0.0.1 over TLS (its authority for TOVRIN_TEST_CA):
// Google's authorization, token and revocation paths and Microsoft's authorize and token paths.
// The authorization endpoint checks the client id, the response type, a loopback redirect and
// an S256 challenge, then redirects to the redirect address with a code (or, when `denies`,
// with "error=access_denied"), the state passed through. The token endpoint takes a code once,
// for the same client and redirect and a verifier whose S256 digest is the challenge, and a
// refresh token it issued; the secret must match when the client has one. Anything else is
// 400 "invalid_grant". It records what came.
class OAuthProviderServer {
public:
    OAuthProviderServer(const std::filesystem::path& folder, std::string clientID,
                        std::optional<std::string> clientSecret = std::nullopt);
    ~OAuthProviderServer();
    OAuthProviderServer(const OAuthProviderServer&) = delete;
    OAuthProviderServer& operator=(const OAuthProviderServer&) = delete;

    std::string baseURL() const; // "https://127.0.0.1:<port>"
    std::filesystem::path authorityFile() const;

    void setDenies(bool denies);
    void setExpiresIn(int seconds);
    // Refuses every refresh grant from now on.
    void refuseRefresh();

    struct Seen {
        std::string path;
        std::map<std::string, std::string> fields; // the query of a GET, the form of a POST
    };
    std::vector<Seen> requests() const;
    std::vector<std::string> revoked() const;
    // The access token issued last ("access-1", "access-2", ...).
    std::string lastAccessToken() const;

private:
    struct Grant {
        std::string challenge;
        std::string redirect;
    };

    std::unique_ptr<TestCertificates> m_certificates;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::string m_clientID;
    std::optional<std::string> m_clientSecret;
    int m_port = 0;
    mutable std::mutex m_mutex;
    bool m_denies = false;
    bool m_refusesRefresh = false;
    int m_expiresIn = 3600;
    int m_issued = 0;
    std::map<std::string, Grant> m_codes;
    std::vector<std::string> m_refreshTokens;
    std::vector<Seen> m_requests;
    std::vector<std::string> m_revoked;
    std::thread m_thread;
};

} // namespace tovrin
