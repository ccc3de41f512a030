#include "OrvelCore/Tasks/MCPHTTPTransport.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/HTTPExchange.hpp"
#include "OrvelCore/Tasks/MCPError.hpp"

namespace tovrin {
namespace {

// The data of one event: its data lines joined with "\n". One line, the usual case, is read
// where it stands, since an answer can be megabytes long. The events of one answer share one
// budget of values, so that many events of "{}," together hold no more than one message may.
void flushEvent(std::vector<std::string_view>& dataLines, std::vector<Json>& objects, std::size_t& valuesLeft) {
    if (dataLines.empty()) return;
    std::string joined;
    if (dataLines.size() > 1) joined = Unicode::joined({dataLines.begin(), dataLines.end()}, "\n");
    const std::string_view data = dataLines.size() == 1 ? dataLines.front() : std::string_view(joined);
    dataLines.clear();
    const std::size_t values = json::shapeOf(data).values;
    if (values > valuesLeft) return; // a smaller event after it, such as the reply, still fits
    valuesLeft -= values;
    Json parsed = MCPClient::decodeMessage(data);
    if (parsed.is_object()) objects.push_back(std::move(parsed));
}

std::string_view withoutSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

MCPHTTPTransport::MCPHTTPTransport(std::string url, std::map<std::string, std::string> headers, std::stop_token stop)
    : url(std::move(url)), headers(std::move(headers)), m_stop(std::move(stop)) {}

std::vector<Json> MCPHTTPTransport::parseEventStream(std::string_view text) {
    std::vector<Json> objects;
    std::vector<std::string_view> dataLines;
    std::size_t valuesLeft = MCPClient::messageValueLimit;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) {
            flushEvent(dataLines, objects, valuesLeft);
        } else if (line.starts_with("data:")) {
            dataLines.push_back(withoutSpacesAndTabs(line.substr(5)));
        }
    }
    flushEvent(dataLines, objects, valuesLeft);
    return objects;
}

std::vector<Json> MCPHTTPTransport::send(const std::string& message, bool expectsReply, std::size_t replyByteLimit,
                                         std::optional<std::chrono::milliseconds> waitLimit) {
    if (!Endpoints::isPermitted(url)) {
        throw MCPError::transport(localized("Use https for a server on another computer"));
    }
    HTTPRequest request;
    request.url = url;
    request.method = "POST";
    request.timeout = std::min<std::chrono::milliseconds>(requestTimeLimit, waitLimit.value_or(requestTimeLimit));
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Accept", "application/json, text/event-stream");
    for (const auto& [name, value] : headers) {
        if (value.empty()) continue;
        if (!isValidHeaderName(name) || !isValidHeaderValue(value)) {
            throw MCPError::transport(localizedFormat("The header %@ can\u2019t be sent as it stands", {name}));
        }
        request.setHeader(name, value);
    }
    if (session) request.setHeader("Mcp-Session-Id", *session);
    if (protocolVersion) request.setHeader("MCP-Protocol-Version", *protocolVersion);
    request.body = message;
    request.stop = m_stop;

    HTTPAnswer answer;
    try {
        // The whole answer counts, also the events a stream sends before the reply.
        answer = performHTTP(request, std::min(replyByteLimit, messageByteLimit));
    } catch (const HTTPAnswerTooLargeError&) {
        throw MCPError::tooLarge();
    } catch (const HTTPTransferError& error) {
        throw MCPError::transport(error.what());
    }
    if (const auto id = answer.header("mcp-session-id")) session = *id;
    if (answer.status == 401 || answer.status == 403) throw MCPError::unauthorized();
    if (answer.status < 200 || answer.status > 299) throw MCPError::transport("HTTP " + std::to_string(answer.status));
    if (!expectsReply || answer.body.empty()) return {};
    if (answer.header("content-type").value_or("").find("text/event-stream") != std::string::npos) {
        return Unicode::isValidUTF8(answer.body) ? parseEventStream(answer.body) : std::vector<Json>{};
    }
    Json parsed = MCPClient::decodeMessage(answer.body);
    // Moved, never copied: copying a value recurses once per level of nesting.
    std::vector<Json> batch;
    if (parsed.is_object()) batch.push_back(std::move(parsed));
    else if (parsed.is_array()) {
        for (Json& element : parsed) {
            if (element.is_object()) batch.push_back(std::move(element));
        }
    }
    return batch;
}

} // namespace tovrin
