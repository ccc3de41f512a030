#include "OrvelCore/Tasks/MCPHTTPTransport.hpp"

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/HTTPExchange.hpp"
#include "OrvelCore/Tasks/MCPError.hpp"

namespace tovrin {
namespace {

void flushEvent(std::vector<std::string>& dataLines, std::vector<Json>& objects) {
    if (dataLines.empty()) return;
    Json parsed = Json::parse(Unicode::joined(dataLines, "\n"), nullptr, false);
    if (parsed.is_object()) objects.push_back(std::move(parsed));
    dataLines.clear();
}

} // namespace

MCPHTTPTransport::MCPHTTPTransport(std::string url, std::map<std::string, std::string> headers, std::stop_token stop)
    : url(std::move(url)), headers(std::move(headers)), m_stop(std::move(stop)) {}

std::vector<Json> MCPHTTPTransport::parseEventStream(std::string_view text) {
    std::vector<Json> objects;
    std::vector<std::string> dataLines;
    for (std::string line : Unicode::split(text, "\n")) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            flushEvent(dataLines, objects);
        } else if (line.rfind("data:", 0) == 0) {
            dataLines.push_back(trimmedSpacesAndTabs(std::string_view(line).substr(5)));
        }
    }
    flushEvent(dataLines, objects);
    return objects;
}

std::vector<Json> MCPHTTPTransport::send(const std::string& message, bool expectsReply) {
    if (!Endpoints::isPermitted(url)) {
        throw MCPError::transport(localized("Use https for a server on another computer"));
    }
    HTTPRequest request;
    request.url = url;
    request.method = "POST";
    request.timeout = std::chrono::seconds(60);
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
        answer = performHTTP(request);
    } catch (const HTTPTransferError& error) {
        throw MCPError::transport(error.what());
    }
    if (const auto id = answer.header("mcp-session-id")) session = *id;
    if (answer.status == 401 || answer.status == 403) throw MCPError::unauthorized();
    if (answer.status < 200 || answer.status > 299) throw MCPError::transport("HTTP " + std::to_string(answer.status));
    if (!expectsReply || answer.body.empty()) return {};
    if (answer.header("content-type").value_or("").find("text/event-stream") != std::string::npos) {
        return parseEventStream(Unicode::decodedOrEmpty(answer.body));
    }
    Json parsed = Json::parse(answer.body, nullptr, false);
    if (parsed.is_object()) return {std::move(parsed)};
    if (parsed.is_array()) {
        std::vector<Json> batch;
        for (Json& element : parsed) {
            if (element.is_object()) batch.push_back(std::move(element));
        }
        return batch;
    }
    return {};
}

} // namespace tovrin
