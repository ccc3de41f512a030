#include "OrvelCore/Tasks/MCPError.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

std::string messageOf(MCPError::Case errorCase, const std::string& text) {
    switch (errorCase) {
    case MCPError::Case::transport: return localizedFormat("Couldn\u2019t reach the server: %@", {text});
    case MCPError::Case::server: return text;
    case MCPError::Case::unauthorized: return localized("The server wants a token, or a different one");
    case MCPError::Case::noResponse: return localized("The server didn\u2019t answer");
    case MCPError::Case::tooLarge: return text.empty() ? localized("The server\u2019s reply is too large") : text;
    }
    return text;
}

} // namespace

MCPError::MCPError(Case errorCase, std::string text)
    : std::runtime_error(messageOf(errorCase, text)), m_case(errorCase), m_text(std::move(text)) {}

MCPError MCPError::transport(std::string detail) { return {Case::transport, std::move(detail)}; }
MCPError MCPError::server(std::string text) { return {Case::server, std::move(text)}; }
MCPError MCPError::unauthorized() { return {Case::unauthorized, {}}; }
MCPError MCPError::noResponse() { return {Case::noResponse, {}}; }
MCPError MCPError::tooLarge(std::string text) { return {Case::tooLarge, std::move(text)}; }

std::string MCPError::userMessage() const { return messageOf(m_case, m_text); }

} // namespace tovrin
