#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tovrin {

// One HTTP request as the task systems and MCP send it.
struct HTTPRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers; // in order, names unique ignoring case
    std::optional<std::string> body;
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    std::stop_token stop; // a stop requested mid-transfer ends it with CancellationError

    // Sets a header, replacing one of the same name in any letter case.
    void setHeader(std::string name, std::string value);
    std::optional<std::string> header(std::string_view name) const;
};

struct HTTPAnswer {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers; // names lower case, in arrival order
    std::string body;

    std::optional<std::string> header(std::string_view name) const;
};

// No answer arrived: the connection failed, the time ran out, the answer was too large, or
// the request could not be sent as it stands. The text says which, for logs and details.
class HTTPTransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer's body went past the limit the request set; the rest was not read.
class HTTPAnswerTooLargeError final : public HTTPTransferError {
public:
    using HTTPTransferError::HTTPTransferError;
};

// Whether a header can go on the wire as it stands: the name an HTTP token, the value
// without CR, LF or NUL.
bool isValidHeaderName(std::string_view name);
bool isValidHeaderValue(std::string_view value);

// Sends the request through libcurl (system roots plus TOVRIN_TEST_CA, no redirects, http
// only to a loopback host) and waits for the whole answer. Blocks: call it off the main
// thread. An answer whose body exceeds `bodyLimit` bytes is an HTTPAnswerTooLargeError. The request's
// stop token is looked at while the transfer runs, so a stop ends it within a fraction of a
// second and throws CancellationError.
HTTPAnswer performHTTP(const HTTPRequest& request, std::size_t bodyLimit = 64 * 1024 * 1024);

} // namespace tovrin
