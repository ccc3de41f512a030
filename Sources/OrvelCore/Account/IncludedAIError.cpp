#include "OrvelCore/Account/IncludedAIError.hpp"

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

IncludedAIError::IncludedAIError(std::string code, std::string message, bool hasStreamedText)
    : std::runtime_error(message)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_hasStreamedText(hasStreamedText) {}

IncludedAIError IncludedAIError::fromResponse(long status, std::string_view body) {
    if (status == 429) {
        return {"usage_limit",
                localized("Your included AI limit has been reached. Recording and transcription still work.")};
    }
    if (status == 401) return {"unauthorized", localized("Sign in again to use Tovrin AI.")};
    try {
        const Json envelope = json::parse(body);
        if (envelope.is_object()) {
            const auto failure = envelope.find("error");
            if (failure != envelope.end() && failure->is_object()) {
                const auto code = failure->find("code");
                const auto message = failure->find("message");
                if (code != failure->end() && code->is_string() && message != failure->end() && message->is_string()) {
                    return {code->get<std::string>(), message->get<std::string>()};
                }
            }
        }
    } catch (const DecodingError&) {
    }
    return {"unavailable", localized(unavailableMessage)};
}

IncludedAIError IncludedAIError::streamed(bool streamed) const {
    return {m_code, m_message, m_hasStreamedText || streamed};
}

} // namespace tovrin
