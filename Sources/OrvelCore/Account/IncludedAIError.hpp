#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

// A failure of the hosted web service: a snake_case code that callers tell cases apart by
// ("usage_limit", "connection_failed"), the sentence shown to the user, and whether reply
// text had already reached the caller when the request failed.
class IncludedAIError final : public std::runtime_error, public UserFacingError {
public:
    IncludedAIError(std::string code, std::string message, bool hasStreamedText = false);

    // The error of an answer outside 200-299: 429 and 401 by their status, any other by the
    // body's {"error": {"code", "message"}} envelope, else "unavailable". Never fails.
    static IncludedAIError fromResponse(long status, std::string_view body);

    const std::string& code() const { return m_code; }
    const std::string& message() const { return m_message; }
    bool hasStreamedText() const { return m_hasStreamedText; }

    std::string userMessage() const override { return m_message; }

    // The same error with `hasStreamedText` set when it was set or `streamed` holds.
    IncludedAIError streamed(bool streamed) const;

    // The fixed sentences of the service's failures, keys of the text lookup.
    static constexpr std::string_view unavailableMessage = "Tovrin AI is unavailable. Try again later.";
    static constexpr std::string_view interruptedMessage = "The AI response was interrupted. Try again.";

private:
    std::string m_code;
    std::string m_message;
    bool m_hasStreamedText;
};

} // namespace tovrin
