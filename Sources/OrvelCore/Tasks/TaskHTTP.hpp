#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Tasks/HTTPExchange.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"

namespace tovrin {

// The JSON request, the multipart PNG upload and the answer check that the Asana, Jira and
// Notion clients share. Every failure of `send` is a TaskTargetError with the user's sentence.
namespace TaskHTTP {

using Headers = std::vector<std::pair<std::string, std::string>>;
// Reads a service's own error text out of an answer body; none when it has none.
using ErrorReader = std::function<std::optional<std::string>(const Json& answer)>;

// The service's texts for `send`; the sentences already localised.
struct Service {
    std::string name;      // "Asana", "Jira", "Notion"
    std::string forbidden; // shown for 403 (and 404 without a better text)
    std::optional<std::string> notFound;
    ErrorReader errorMessage;
};

// A task service answers with a task, a project or a page of projects, fields or users: what
// one answer may hold, in bytes and in JSON values, far below what other documents may.
inline constexpr std::size_t replyByteLimit = 16 * 1024 * 1024;
inline constexpr std::size_t replyValueLimit = 500'000;

// 30 s, the headers, then Content-Type (with a body) and Accept "application/json". The body
// is written with sorted keys; a body that cannot be written throws JsonError, so it is never
// sent empty.
HTTPRequest jsonRequest(std::string url, std::string method, const Headers& headers, const std::optional<Json>& body);

// A POST of 60 s: the form fields, then the PNG as the part "file" under `fileName` (double
// quotes in it become single quotes).
HTTPRequest pngUpload(std::string url, const Headers& headers, const std::vector<std::pair<std::string, std::string>>& fields,
                      std::string_view png, std::string_view fileName, std::string_view boundary);

// "tovrin-" and a new UUID: the boundary of every upload.
std::string newBoundary();

// The error of a reply that is not what the service sends (a proxy's page, an object without
// the member the request asks for): "Couldn’t reach %@".
TaskTargetError unreadableReply(std::string_view serviceName);

// Turns an answer into its JSON object (status 2xx with a JSON object or array, or 204) or the
// TaskTargetError of its status; a 2xx of anything else (or of more than replyValueLimit
// values) is an unreadable reply.
Json check(const HTTPAnswer& answer, const Service& service);

// Sends the request and checks the answer. Blocks: call it off the main thread. A request
// that gets no answer, or one longer than replyByteLimit, fails with "Couldn’t reach %@".
Json send(const HTTPRequest& request, const Service& service);

// `text` with every byte but ASCII letters, digits and the characters of `kept` written as
// "%" and two upper-case hexadecimal digits.
std::string percentEncoded(std::string_view text, std::string_view kept);

// A query name or value percent-encoded (letters, digits and "-._~," stay).
std::string queryEncoded(std::string_view text);

// The member `key` of an object when it is a text; none for anything else.
std::optional<std::string> textMember(const Json& object, std::string_view key);

// An id as one percent-encoded path segment; "", "." and ".." are refused with
// "%@ didn’t accept the task".
std::string pathSegment(std::string_view id, std::string_view serviceName);

} // namespace TaskHTTP
} // namespace tovrin
