#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Meetings/CalendarCredentials.hpp"

namespace tovrin {

// The OAuth 2.0 authorization-code client of the calendar sign-ins, with a proof key (S256):
// the authorization request, the code exchange, the token refresh and the revocation, each a
// blocking request over libcurl. Nothing here keeps state between calls; the code verifier
// and the expected `state` travel inside the request until the exchange.
namespace CalendarOAuthClient {

struct AuthorizationRequest {
    std::string authorizationEndpoint;
    std::string tokenEndpoint;
    std::string clientID;
    std::optional<std::string> clientSecret; // goes only into token requests
    std::vector<std::string> scopes;
    std::string redirectURL;
    std::string responseType = "code";
    std::map<std::string, std::string> additionalParameters;
    std::string state;        // random; the redirect must bring it back
    std::string codeVerifier; // random; only its challenge leaves before the exchange

    // The address the browser opens: the endpoint with the client, the redirect, the scopes
    // (space separated), the state, the S256 challenge and the additional parameters.
    std::string url() const;
};

// The request with a fresh state and verifier. Throws CalendarConnectionError (signIn) when
// the system's random generator fails.
AuthorizationRequest authorizationRequest(std::string authorizationEndpoint, std::string tokenEndpoint,
                                          std::string clientID, std::optional<std::string> clientSecret,
                                          std::vector<std::string> scopes, std::string redirectURL,
                                          std::map<std::string, std::string> additionalParameters);

// Exchanges the code returned to the redirect for the account's tokens; `now` is seconds since
// 1970. Throws OAuthRequestError when the token endpoint refuses or answers badly.
CalendarAuthState exchange(const AuthorizationRequest& request, const std::string& code, double now,
                           const std::stop_token& stop = {},
                           const Paths::Environment& environment = Paths::processEnvironment);

// Whether the access token must be renewed before use: none, or expiring within a minute.
bool needsRefresh(const CalendarAuthState& state, double now);

// The state with a new access token (and a new refresh token when the endpoint gives one).
// Throws OAuthRequestError.
CalendarAuthState refresh(const CalendarAuthState& state, const std::optional<std::string>& clientSecret, double now,
                          const std::stop_token& stop = {},
                          const Paths::Environment& environment = Paths::processEnvironment);

// Asks the endpoint to revoke the token. Throws OAuthRequestError when it refuses.
void revoke(const std::string& revocationEndpoint, const std::string& token,
            const Paths::Environment& environment = Paths::processEnvironment);

// Form encoding of one value (application/x-www-form-urlencoded, spaces as "%20").
std::string formEncoded(std::string_view text);

} // namespace CalendarOAuthClient

class OAuthRequestError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tovrin
