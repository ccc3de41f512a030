#include "OrvelCore/SettingsFile/MCPServerConfig.hpp"

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/RandomUUID.hpp"

namespace tovrin {
namespace {

bool isSchemeCharacter(char character, bool first) {
    const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    if (first) return letter;
    return letter || (character >= '0' && character <= '9') || character == '+' || character == '-' ||
           character == '.';
}

// Whether the text reads as a URL that names a scheme ("https://host", also "host:8080",
// whose scheme is "host"): a scheme, a colon, and nothing a URL cannot hold.
bool hasURLScheme(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t index = 0; index < colon; ++index) {
        if (!isSchemeCharacter(text[index], index == 0)) return false;
    }
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte <= 0x20 || byte == 0x7F || character == '"' || character == '<' || character == '>' ||
            character == '\\' || character == '^' || character == '`' || character == '{' || character == '|' ||
            character == '}') {
            return false;
        }
    }
    return true;
}

} // namespace

std::string MCPField::label(Source source) {
    switch (source) {
    case Source::skip: return localized("Leave empty");
    case Source::title: return localized("Task");
    case Source::description: return localized("Description with link and quote");
    case Source::link: return localized("Link to the moment");
    case Source::time: return localized("Time in the recording");
    case Source::recording: return localized("Recording title");
    case Source::fixed: return localized("Fixed value\u2026");
    case Source::evidenceBase64: return localized("Evidence card (base64 PNG)");
    case Source::evidenceFilename: return localized("Evidence file name");
    case Source::evidenceMime: return localized("Evidence type (image/png)");
    case Source::evidencePath: return localized("Evidence file path");
    case Source::createdID: return localized("Created task\u2019s id");
    }
    return {};
}

MCPField MCPField::fromJson(const Json& object) {
    const auto source = object.find("source");
    const auto value = object.find("value");
    if (source == object.end()) throw DecodingError("expected \"source\"");
    if (value == object.end()) throw DecodingError("expected \"value\"");
    return {json::decode<Source>(*source, "source"), json::decode<std::string>(*value, "value")};
}

Json MCPField::toJson() const {
    return {{"source", std::string(rawValue(source))}, {"value", value}};
}

MCPServerConfig MCPServerConfig::make(std::string name) {
    MCPServerConfig config;
    config.id = randomUUID();
    config.name = std::move(name);
    return config;
}

bool MCPServerConfig::isReady() const {
    if (createTool.empty()) return false;
    switch (transport) {
    case Transport::stdio: return !command.empty();
    case Transport::http: return hasURLScheme(url);
    }
    return false;
}

std::string MCPServerConfig::address() const {
    switch (transport) {
    case Transport::stdio: {
        std::string line = command;
        for (const std::string& argument : arguments) line += " " + argument;
        return line;
    }
    case Transport::http:
        if (hasURLScheme(url)) {
            if (const auto parts = Endpoints::parse(url); parts && !parts->host.empty()) return parts->host;
        }
        return url;
    }
    return url;
}

MCPServerConfig MCPServerConfig::fromJson(const Json& object) {
    MCPServerConfig config;
    const auto id = object.find("id");
    if (id == object.end() || id->is_null()) {
        config.id = randomUUID();
    } else {
        config.id = json::decode<std::string>(*id, "id");
    }
    json::read(object, "name", config.name);
    json::read(object, "transport", config.transport);
    json::read(object, "url", config.url);
    json::read(object, "headerNames", config.headerNames);
    json::read(object, "command", config.command);
    json::read(object, "arguments", config.arguments);
    json::read(object, "environment", config.environment);
    json::read(object, "createTool", config.createTool);
    json::read(object, "createFields", config.createFields);
    json::read(object, "attachTool", config.attachTool);
    json::read(object, "attachFields", config.attachFields);
    json::read(object, "linkPattern", config.linkPattern);
    return config;
}

Json MCPServerConfig::toJson() const {
    Json create = Json::object();
    for (const auto& [input, field] : createFields) create[input] = field.toJson();
    Json attach = Json::object();
    for (const auto& [input, field] : attachFields) attach[input] = field.toJson();
    return {
        {"id", id},
        {"name", name},
        {"transport", std::string(rawValue(transport))},
        {"url", url},
        {"headerNames", headerNames},
        {"command", command},
        {"arguments", arguments},
        {"environment", environment},
        {"createTool", createTool},
        {"createFields", create},
        {"attachTool", attachTool},
        {"attachFields", attach},
        {"linkPattern", linkPattern},
    };
}

} // namespace tovrin
