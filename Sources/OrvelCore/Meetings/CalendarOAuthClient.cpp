#include "OrvelCore/Meetings/CalendarOAuthClient.hpp"

#include <curl/curl.h>

#include <mutex>

#include "OrvelCore/Account/ProofKey.hpp"
#include "OrvelCore/Foundation/CurlHandles.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Meetings/CalendarProvider.hpp"

namespace tovrin {
namespace {

constexpr long requestTimeoutMilliseconds = 30'000;
constexpr std::size_t largestAnswer = 1u << 20;
// A token this close to its end is renewed first, so that it does not lapse on the way.
constexpr double refreshMargin = 60;

std::string form(const std::map<std::string, std::string>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += CalendarOAuthClient::formEncoded(name) + '=' + CalendarOAuthClient::formEncoded(value);
    }
    return body;
}

// POSTs the form and gives the status and the body.
std::pair<long, std::string> post(const std::string& url, const std::map<std::string, std::string>& fields,
                                  const std::stop_token& stop, const Paths::Environment& environment) {
    if (stop.stop_requested()) throw CancellationError();
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!Endpoints::isPermitted(url)) throw OAuthRequestError("the token endpoint is not a permitted address");
    CurlHandle handle(curl_easy_init());
    if (!handle) throw OAuthRequestError("could not make a request");
    HeaderList headers(curl_slist_append(nullptr, "Accept: application/json"));
    const std::string body = form(fields);
    CurlBody transfer{largestAnswer, &stop};
    CURL* curl = handle.get();
    Endpoints::configureTransfer(curl, environment);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, requestTimeoutMilliseconds);
    transfer.attach(curl);
    const CURLcode code = curl_easy_perform(curl);
    if (stop.stop_requested()) throw CancellationError();
    if (transfer.tooLarge) throw OAuthRequestError("the token endpoint's answer is too long");
    if (code != CURLE_OK) throw OAuthRequestError(transferFailureText(code));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return {status, std::move(transfer.text)};
}

std::optional<std::string> text(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Reads a token answer into `state`: the access token is required, the rest optional.
void readTokens(CalendarAuthState& state, long status, const std::string& body, double now) {
    if (status < 200 || status > 299) throw OAuthRequestError("the token endpoint refused (" + std::to_string(status) + ")");
    const Json json = json::parseOrDiscarded(body);
    if (!json.is_object()) throw OAuthRequestError("the token endpoint's answer is not a JSON object");
    const auto access = text(json, "access_token");
    if (!access || access->empty()) throw OAuthRequestError("the token endpoint gave no access token");
    state.accessToken = *access;
    if (const auto refresh = text(json, "refresh_token"); refresh && !refresh->empty()) state.refreshToken = *refresh;
    if (const auto scope = text(json, "scope")) state.scope = *scope;
    state.expiresAt.reset();
    if (const auto expires = json.find("expires_in"); expires != json.end() && expires->is_number())
        state.expiresAt = now + expires->get<double>();
}

} // namespace

std::string CalendarOAuthClient::formEncoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char character : text) {
        const auto c = static_cast<unsigned char>(character);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += character;
            continue;
        }
        out += '%';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string CalendarOAuthClient::AuthorizationRequest::url() const {
    std::map<std::string, std::string> query = additionalParameters;
    std::string scope;
    for (const auto& each : scopes)
        scope += (scope.empty() ? "" : " ") + each;
    query["client_id"] = clientID;
    query["redirect_uri"] = redirectURL;
    query["response_type"] = responseType;
    query["scope"] = scope;
    query["state"] = state;
    query["code_challenge"] = ProofKey::challenge(codeVerifier);
    query["code_challenge_method"] = "S256";
    return authorizationEndpoint + (authorizationEndpoint.find('?') == std::string::npos ? "?" : "&") + form(query);
}

CalendarOAuthClient::AuthorizationRequest CalendarOAuthClient::authorizationRequest(
    std::string authorizationEndpoint, std::string tokenEndpoint, std::string clientID,
    std::optional<std::string> clientSecret, std::vector<std::string> scopes, std::string redirectURL,
    std::map<std::string, std::string> additionalParameters) {
    auto state = ProofKey::randomToken();
    auto verifier = ProofKey::randomToken();
    if (!state || !verifier) throw CalendarConnectionError(CalendarConnectionError::Case::signIn);
    AuthorizationRequest request;
    request.authorizationEndpoint = std::move(authorizationEndpoint);
    request.tokenEndpoint = std::move(tokenEndpoint);
    request.clientID = std::move(clientID);
    request.clientSecret = std::move(clientSecret);
    request.scopes = std::move(scopes);
    request.redirectURL = std::move(redirectURL);
    request.additionalParameters = std::move(additionalParameters);
    request.state = std::move(*state);
    request.codeVerifier = std::move(*verifier);
    return request;
}

CalendarAuthState CalendarOAuthClient::exchange(const AuthorizationRequest& request, const std::string& code,
                                                double now, const std::stop_token& stop,
                                                const Paths::Environment& environment) {
    std::map<std::string, std::string> fields{{"grant_type", "authorization_code"},
                                              {"code", code},
                                              {"redirect_uri", request.redirectURL},
                                              {"client_id", request.clientID},
                                              {"code_verifier", request.codeVerifier}};
    if (request.clientSecret && !request.clientSecret->empty()) fields["client_secret"] = *request.clientSecret;
    const auto [status, body] = post(request.tokenEndpoint, fields, stop, environment);
    CalendarAuthState state;
    state.clientID = request.clientID;
    state.tokenEndpoint = request.tokenEndpoint;
    readTokens(state, status, body, now);
    return state;
}

bool CalendarOAuthClient::needsRefresh(const CalendarAuthState& state, double now) {
    if (state.accessToken.empty()) return true;
    return state.expiresAt && *state.expiresAt - refreshMargin <= now;
}

CalendarAuthState CalendarOAuthClient::refresh(const CalendarAuthState& state,
                                               const std::optional<std::string>& clientSecret, double now,
                                               const std::stop_token& stop, const Paths::Environment& environment) {
    if (state.refreshToken.empty()) throw OAuthRequestError("no refresh token");
    std::map<std::string, std::string> fields{
        {"grant_type", "refresh_token"}, {"refresh_token", state.refreshToken}, {"client_id", state.clientID}};
    if (clientSecret && !clientSecret->empty()) fields["client_secret"] = *clientSecret;
    const auto [status, body] = post(state.tokenEndpoint, fields, stop, environment);
    CalendarAuthState renewed = state;
    readTokens(renewed, status, body, now);
    return renewed;
}

void CalendarOAuthClient::revoke(const std::string& revocationEndpoint, const std::string& token,
                                 const Paths::Environment& environment) {
    const auto [status, body] = post(revocationEndpoint, {{"token", token}}, {}, environment);
    if (status < 200 || status > 299) throw OAuthRequestError("the revocation was refused (" + std::to_string(status) + ")");
}

} // namespace tovrin
