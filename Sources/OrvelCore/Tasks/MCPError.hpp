#pragma once

#include <stdexcept>
#include <string>

#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

// The errors of an MCP connection, with the sentence the user reads.
class MCPError final : public std::runtime_error, public UserFacingError {
public:
    enum class Case {
        transport,    // payload: the detail ("HTTP 400", "The command stopped", ...)
        server,       // payload: the server's own text
        unauthorized,
        noResponse,
        tooLarge,     // payload: the sentence saying what was too large, or none
    };

    static MCPError transport(std::string detail);
    static MCPError server(std::string text);
    static MCPError unauthorized();
    static MCPError noResponse();
    static MCPError tooLarge(std::string text = {});

    Case errorCase() const { return m_case; }
    const std::string& text() const { return m_text; }
    std::string userMessage() const override;

    bool operator==(const MCPError& other) const { return m_case == other.m_case && m_text == other.m_text; }

private:
    MCPError(Case errorCase, std::string text);

    Case m_case;
    std::string m_text;
};

} // namespace tovrin
