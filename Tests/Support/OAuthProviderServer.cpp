#include "Support/OAuthProviderServer.hpp"

#include <httplib.h>

#include <algorithm>
#include <stdexcept>

#include "OrvelCore/Account/ProofKey.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "Support/TestCertificates.hpp"

namespace tovrin {
namespace {

bool isLoopbackRedirect(const std::string& redirect) {
    for (const std::string_view prefix : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"})
        if (redirect.starts_with(prefix)) return true;
    return false;
}

void refuse(httplib::Response& response, const std::string& reason) {
    response.status = 400;
    response.set_content(Json{{"error", "invalid_grant"}, {"error_description", reason}}.dump(), "application/json");
}

} // namespace

OAuthProviderServer::OAuthProviderServer(const std::filesystem::path& folder, std::string clientID,
                                         std::optional<std::string> clientSecret)
    : m_certificates(std::make_unique<TestCertificates>(folder))
    , m_server(std::make_unique<httplib::SSLServer>(m_certificates->serverCertificate(), m_certificates->serverKey()))
    , m_clientID(std::move(clientID))
    , m_clientSecret(std::move(clientSecret)) {
    if (!m_server->is_valid()) throw std::runtime_error("the test sign-in provider could not start");

    const auto record = [this](const httplib::Request& request) {
        Seen seen{request.path, {}};
        for (const auto& [name, value] : request.params)
            seen.fields[name] = value;
        m_requests.push_back(seen);
        return seen.fields;
    };

    const auto authorize = [this, record](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        auto fields = record(request);
        const std::string redirect = fields["redirect_uri"];
        if (fields["client_id"] != m_clientID) return refuse(response, "unknown client");
        if (fields["response_type"] != "code") return refuse(response, "response type");
        if (fields["code_challenge_method"] != "S256" || fields["code_challenge"].size() != 43)
            return refuse(response, "no S256 challenge");
        if (!isLoopbackRedirect(redirect) || fields["state"].empty()) return refuse(response, "redirect or state");
        const std::string separator = redirect.find('?') == std::string::npos ? "?" : "&";
        if (m_denies) {
            response.set_redirect(redirect + separator + "error=access_denied&state=" + fields["state"], 302);
            return;
        }
        const std::string code = "code-" + std::to_string(m_codes.size() + 1);
        m_codes[code] = {fields["code_challenge"], redirect};
        response.set_redirect(redirect + separator + "code=" + code + "&state=" + fields["state"], 302);
    };
    m_server->Get("/o/oauth2/v2/auth", authorize);
    m_server->Get("/common/oauth2/v2.0/authorize", authorize);

    const auto token = [this, record](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        auto fields = record(request);
        if (fields["client_id"] != m_clientID) return refuse(response, "unknown client");
        if (m_clientSecret && fields["client_secret"] != *m_clientSecret) return refuse(response, "secret");
        if (!m_clientSecret && fields.contains("client_secret")) return refuse(response, "unexpected secret");
        const std::string grant = fields["grant_type"];
        std::string refreshToken;
        if (grant == "authorization_code") {
            const auto found = m_codes.find(fields["code"]);
            if (found == m_codes.end()) return refuse(response, "unknown code");
            const Grant issued = found->second;
            m_codes.erase(found); // a code is good once
            if (fields["redirect_uri"] != issued.redirect) return refuse(response, "redirect differs");
            if (ProofKey::challenge(fields["code_verifier"]) != issued.challenge) return refuse(response, "verifier");
            refreshToken = "refresh-" + std::to_string(m_refreshTokens.size() + 1);
            m_refreshTokens.push_back(refreshToken);
        } else if (grant == "refresh_token") {
            if (m_refusesRefresh) return refuse(response, "refresh refused");
            if (std::find(m_refreshTokens.begin(), m_refreshTokens.end(), fields["refresh_token"]) ==
                m_refreshTokens.end())
                return refuse(response, "unknown refresh token");
        } else {
            return refuse(response, "grant type");
        }
        Json answer{{"access_token", "access-" + std::to_string(++m_issued)},
                    {"token_type", "Bearer"},
                    {"expires_in", m_expiresIn}};
        if (!refreshToken.empty()) answer["refresh_token"] = refreshToken;
        response.set_content(answer.dump(), "application/json");
    };
    m_server->Post("/token", token);
    m_server->Post("/common/oauth2/v2.0/token", token);

    m_server->Post("/revoke", [this, record](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        auto fields = record(request);
        m_revoked.push_back(fields["token"]);
        response.status = 200;
    });

    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the test sign-in provider could not bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

OAuthProviderServer::~OAuthProviderServer() {
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string OAuthProviderServer::baseURL() const {
    return "https://127.0.0.1:" + std::to_string(m_port);
}

std::filesystem::path OAuthProviderServer::authorityFile() const {
    return m_certificates->authorityFile();
}

void OAuthProviderServer::setDenies(bool denies) {
    std::lock_guard lock(m_mutex);
    m_denies = denies;
}

void OAuthProviderServer::setExpiresIn(int seconds) {
    std::lock_guard lock(m_mutex);
    m_expiresIn = seconds;
}

void OAuthProviderServer::refuseRefresh() {
    std::lock_guard lock(m_mutex);
    m_refusesRefresh = true;
}

std::vector<OAuthProviderServer::Seen> OAuthProviderServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::string> OAuthProviderServer::revoked() const {
    std::lock_guard lock(m_mutex);
    return m_revoked;
}

std::string OAuthProviderServer::lastAccessToken() const {
    std::lock_guard lock(m_mutex);
    return "access-" + std::to_string(m_issued);
}

} // namespace tovrin
