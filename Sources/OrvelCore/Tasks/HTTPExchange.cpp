#include "OrvelCore/Tasks/HTTPExchange.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "OrvelCore/Foundation/CurlHandles.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {
namespace {

struct Transfer {
    HTTPAnswer answer;
    std::size_t limit = 0;
    bool tooLarge = false;
    std::stop_token stop;
};

// libcurl calls this often while a transfer runs, waiting or not; non-zero aborts it.
int checkStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->stop.stop_requested() ? 1 : 0;
}

std::size_t receiveBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    if (transfer->answer.body.size() + length > transfer->limit) {
        transfer->tooLarge = true;
        return 0; // ends the transfer
    }
    transfer->answer.body.append(data, length);
    return length;
}

std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line.rfind("HTTP/", 0) == 0) transfer->answer.headers.clear(); // a new answer (after 100 Continue)
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        transfer->answer.headers.emplace_back(asciiLowercased(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return length;
}

} // namespace

void HTTPRequest::setHeader(std::string name, std::string value) {
    const std::string lower = asciiLowercased(name);
    for (auto& [existing, existingValue] : headers) {
        if (asciiLowercased(existing) == lower) {
            existing = std::move(name);
            existingValue = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HTTPRequest::header(std::string_view name) const {
    const std::string lower = asciiLowercased(name);
    for (const auto& [existing, value] : headers) {
        if (asciiLowercased(existing) == lower) return value;
    }
    return std::nullopt;
}

std::optional<std::string> HTTPAnswer::header(std::string_view name) const {
    const std::string lower = asciiLowercased(name);
    for (const auto& [existing, value] : headers) {
        if (existing == lower) return value;
    }
    return std::nullopt;
}

bool isValidHeaderName(std::string_view name) {
    if (name.empty()) return false;
    for (const char character : name) {
        const auto byte = static_cast<unsigned char>(character);
        const bool token = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                           std::string_view("!#$%&'*+-.^_`|~").find(character) != std::string_view::npos;
        if (!token) return false;
    }
    return true;
}

bool isValidHeaderValue(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

HTTPAnswer performHTTP(const HTTPRequest& request, std::size_t bodyLimit) {
    if (!Endpoints::isPermitted(request.url)) {
        throw HTTPTransferError("only https, or http to this computer, is allowed: " + request.url);
    }
    for (const auto& [name, value] : request.headers) {
        if (!isValidHeaderName(name) || !isValidHeaderValue(value)) {
            throw HTTPTransferError("the header \"" + name + "\" cannot be sent as it stands");
        }
    }
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle handle(curl_easy_init());
    if (!handle) throw HTTPTransferError("no transfer handle");
    CURL* curl = handle.get();
    Endpoints::configureTransfer(curl);

    throwIfStopRequested(request.stop);
    Transfer transfer;
    transfer.limit = bodyLimit;
    transfer.stop = request.stop;
    HeaderList headerList;
    bool hasExpect = false;
    for (const auto& [name, value] : request.headers) {
        hasExpect = hasExpect || asciiLowercased(name) == "expect";
        // "Name;" sends a header with an empty value; "Name:" would remove it.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList.reset(curl_slist_append(headerList.release(), line.c_str()));
    }
    // No "Expect: 100-continue" pause before a large body.
    if (!hasExpect) headerList.reset(curl_slist_append(headerList.release(), "Expect:"));

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "GET") curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (request.body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &receiveHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Answers of megabytes (an MCP tool's text) arrive in fewer, larger pieces.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024);
    if (request.stop.stop_possible()) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &checkStop);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_ABORTED_BY_CALLBACK && request.stop.stop_requested()) throw CancellationError();
    if (transfer.tooLarge) throw HTTPAnswerTooLargeError("the answer is larger than " + std::to_string(bodyLimit) + " bytes");
    if (result != CURLE_OK) throw HTTPTransferError(transferFailureText(result));
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.answer.status);
    return std::move(transfer.answer);
}

} // namespace tovrin
