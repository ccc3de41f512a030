#include "OrvelCore/Meetings/CalendarRequests.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Meetings/CalendarProvider.hpp"
#include "OrvelCore/Foundation/CurlHandles.hpp"

namespace tovrin {
namespace {

constexpr long requestTimeoutMilliseconds = 25'000;
constexpr std::string_view graphHost = "https://graph.microsoft.com";
constexpr std::string_view googleHost = "https://www.googleapis.com";

bool isQueryLiteral(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == ',' || c == '$' || c == ':';
}

std::string percentEncoded(std::string_view text, bool (*literal)(unsigned char)) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char character : text) {
        const auto c = static_cast<unsigned char>(character);
        if (literal(c)) {
            out += character;
            continue;
        }
        out += '%';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A 403 about a rate or a quota is a passing refusal, not a revoked authorization.
bool isRateRefusal(const std::string& body) {
    for (const std::string_view word : {"rateLimitExceeded", "userRateLimitExceeded", "quotaExceeded",
                                        "dailyLimitExceeded", "ApplicationThrottled", "TooManyRequests"})
        if (body.find(word) != std::string::npos) return true;
    return false;
}

} // namespace

std::string CalendarRequests::calendarURL(std::string_view base, const std::map<std::string, std::string>& query) {
    std::string url(base);
    char separator = url.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : query) { // a std::map: ascending byte order of the names
        url += separator;
        url += percentEncoded(name, isQueryLiteral);
        url += '=';
        url += percentEncoded(value, isQueryLiteral);
        separator = '&';
    }
    return url;
}

std::string CalendarRequests::encodedPathComponent(std::string_view text) {
    return percentEncoded(text, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

std::string CalendarRequests::graphBase(const Paths::Environment& environment) {
    return Endpoints::resolve("GRAPH", graphHost, environment);
}

std::string CalendarRequests::googleBase(const Paths::Environment& environment) {
    return Endpoints::resolve("GOOGLE_CALENDAR", googleHost, environment);
}

Json CalendarRequests::fetchCalendarJSON(const std::string& url, const std::string& token,
                                         const std::stop_token& stop, const Paths::Environment& environment) {
    if (stop.stop_requested()) throw CancellationError();
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!Endpoints::isPermitted(url)) throw CalendarConnectionError(CalendarConnectionError::Case::response);

    CurlHandle handle(curl_easy_init());
    if (!handle) throw CalendarTransportError("could not make a request");
    curl_slist* list = nullptr;
    const std::string authorization = "Authorization: Bearer " + token;
    list = curl_slist_append(list, authorization.c_str());
    list = curl_slist_append(list, "Accept: application/json");
    // The time-zone preference goes only to the configured Graph host and port.
    const auto target = Endpoints::parse(url);
    const auto graph = Endpoints::parse(graphBase(environment));
    if (target && graph && target->host == graph->host && target->port == graph->port)
        list = curl_slist_append(list, "Prefer: outlook.timezone=\"UTC\"");
    HeaderList headers(list);

    CurlBody transfer{CalendarRequests::largestAnswer, &stop};
    CURL* curl = handle.get();
    Endpoints::configureTransfer(curl, environment);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, requestTimeoutMilliseconds);
    transfer.attach(curl);
    const CURLcode code = curl_easy_perform(curl);
    if (stop.stop_requested()) throw CancellationError();
    if (transfer.tooLarge) throw CalendarConnectionError(CalendarConnectionError::Case::response);
    if (code != CURLE_OK) throw CalendarTransportError(transferFailureText(code));

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status == 401) throw CalendarConnectionError(CalendarConnectionError::Case::reconnect);
    if (status == 403 && !isRateRefusal(transfer.text)) throw CalendarAccessRefused();
    if (status < 200 || status > 299) throw CalendarConnectionError(CalendarConnectionError::Case::response);
    const Json json = json::parseOrDiscarded(transfer.text);
    if (!json.is_object()) throw CalendarConnectionError(CalendarConnectionError::Case::response);
    return json;
}

} // namespace tovrin
