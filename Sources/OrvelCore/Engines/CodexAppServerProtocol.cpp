#include "OrvelCore/Engines/CodexAppServerProtocol.hpp"

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {
namespace {

enum class Request { initialize = 1, threadStart = 2, turnStart = 3 };

const char* caseName(Request request) {
    switch (request) {
    case Request::initialize: return "initialize";
    case Request::threadStart: return "threadStart";
    case Request::turnStart: return "turnStart";
    }
    return "";
}

std::string encoded(const Json& message) {
    return writeJson(message, JsonFormat{JsonFormat::Layout::compact, true, true, false});
}

// The member when it is present with the wanted kind, else none.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}
std::optional<std::string> stringMember(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}
Json objectMember(const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value && value->is_object() ? *value : Json::object();
}

} // namespace

std::vector<std::string> CodexAppServerProtocol::start() const {
    return {encoded({{"id", static_cast<int>(Request::initialize)},
                     {"method", "initialize"},
                     {"params", {{"clientInfo", {{"name", "tovrin"}, {"version", "1"}}}}}})};
}

std::vector<CodexAppServerProtocol::Event> CodexAppServerProtocol::handle(std::string_view line) {
    Json message;
    try {
        message = json::parse(line);
    } catch (const DecodingError&) {
        return {};
    }
    if (!message.is_object()) return {};

    const auto method = stringMember(message, "method");
    const Json* id = member(message, "id");
    // A request of the server (an approval, say): refused, whatever else it holds.
    if (method && id) {
        return {Event::send(
            {encoded({{"error", {{"code", -32601}, {"message", *method + " is not supported"}}}, {"id", *id}})})};
    }

    if (id && id->is_number_integer()) {
        const auto number = id->get<std::int64_t>();
        if (number >= 1 && number <= 3) {
            const auto request = static_cast<Request>(number);
            if (const Json* error = member(message, "error"); error && error->is_object()) {
                return {Event::failed(std::string(caseName(request)) +
                                      " failed: " + stringMember(*error, "message").value_or("error"))};
            }
            const Json result = objectMember(message, "result");
            switch (request) {
            case Request::initialize: {
                Json parameters = {{"approvalPolicy", "never"},
                                   {"cwd", directory},
                                   {"developerInstructions", prompt},
                                   {"ephemeral", true},
                                   {"sandbox", "read-only"}};
                if (model) parameters["model"] = *model;
                return {Event::send({encoded({{"method", "initialized"}, {"params", Json::object()}}),
                                     encoded({{"id", static_cast<int>(Request::threadStart)},
                                              {"method", "thread/start"},
                                              {"params", parameters}})})};
            }
            case Request::threadStart: {
                const auto threadID = stringMember(objectMember(result, "thread"), "id");
                if (!threadID) return {Event::failed("thread/start gave no thread")};
                const Json turnInput =
                    Json::array({{{"text", input}, {"text_elements", Json::array()}, {"type", "text"}}});
                return {Event::send(
                    {encoded({{"id", static_cast<int>(Request::turnStart)},
                              {"method", "turn/start"},
                              {"params", {{"effort", effort}, {"input", turnInput}, {"threadId", *threadID}}}})})};
            }
            case Request::turnStart: return {};
            }
        }
    }

    if (!method) return {};
    const Json parameters = objectMember(message, "params");
    if (*method == "item/agentMessage/delta") {
        const auto delta = stringMember(parameters, "delta");
        if (!delta || delta->empty()) return {};
        text += *delta;
        streamed = true;
        return {Event::answerSoFar(text)};
    }
    if (*method == "item/completed") {
        const Json item = objectMember(parameters, "item");
        if (stringMember(item, "type") == "agentMessage") {
            if (auto completed = stringMember(item, "text")) finalText = std::move(completed);
        }
        return {};
    }
    if (*method == "turn/completed") {
        const std::string answer = finalText.value_or(text);
        const Json turn = objectMember(parameters, "turn");
        if (const auto status = stringMember(turn, "status"); status && *status != "completed") {
            return {Event::failed("turn " + stringMember(objectMember(turn, "error"), "message").value_or(*status))};
        }
        if (answer.empty()) return {Event::failed("empty answer")};
        return {Event::done(answer)};
    }
    if (*method == "error") {
        if (const Json* retry = member(parameters, "willRetry"); retry && retry->is_boolean() && retry->get<bool>()) {
            return {};
        }
        return {Event::failed(stringMember(objectMember(parameters, "error"), "message").value_or("error"))};
    }
    return {};
}

} // namespace tovrin
