#include "OrvelCore/Tasks/MCPClient.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "OrvelCore/Foundation/AppBundle.hpp"
#include "OrvelCore/Foundation/ByteScan.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/RandomUUID.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/MCPError.hpp"
#include "OrvelCore/Tasks/MCPHTTPTransport.hpp"
#include "OrvelCore/Tasks/TaskDraft.hpp"

namespace tovrin {
namespace {

constexpr std::string_view protocolVersion = "2025-06-18";
constexpr std::size_t toolLimit = 500;
constexpr int pageLimit = 100;

// A whole number that equals the id; a text "1" or 1.5 never does.
bool hasID(const Json& object, std::int64_t id) {
    const auto it = object.find("id");
    if (it == object.end()) return false;
    if (it->is_number_integer()) return it->get<std::int64_t>() == id;
    if (it->is_number_unsigned()) return id >= 0 && it->get<std::uint64_t>() == static_cast<std::uint64_t>(id);
    if (it->is_number_float()) {
        const double value = it->get<double>();
        return std::isfinite(value) && value == std::trunc(value) && value == static_cast<double>(id);
    }
    return false;
}

// A server's texts reach the settings window and the server sheet: whatever direction
// controls and hidden characters they hold are taken out where they are read, so none acts
// there, and tools whose names then read the same are kept once. A name changed that way no
// longer matches the server's own, and a call by it fails, as it should.
std::vector<std::string> textList(const Json& value) {
    if (!value.is_array()) return {};
    std::vector<std::string> texts;
    for (const Json& element : value) {
        if (!element.is_string()) return {};
        texts.push_back(Unicode::withoutHiddenCharacters(element.get<std::string>()));
    }
    return texts;
}

std::string textMember(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? Unicode::withoutHiddenCharacters(it->get<std::string>())
                                                 : std::string();
}

} // namespace

MCPTool::Input MCPTool::Input::parse(const std::string& name, const Json& property,
                                     const std::vector<std::string>& required) {
    Input input;
    input.name = Unicode::withoutHiddenCharacters(name);
    if (const auto type = property.find("type"); type != property.end() && type->is_string()) {
        input.type = type->get<std::string>();
    } else if (const auto anyOf = property.find("anyOf"); anyOf != property.end() && anyOf->is_array() &&
                                                          std::all_of(anyOf->begin(), anyOf->end(),
                                                                      [](const Json& m) { return m.is_object(); })) {
        for (const Json& member : *anyOf) {
            const std::string memberType = textMember(member, "type");
            if (!memberType.empty() && memberType != "null") {
                input.type = memberType;
                break;
            }
        }
    }
    input.description = textMember(property, "description");
    if (const auto options = property.find("enum"); options != property.end()) input.options = textList(*options);
    input.required = std::find(required.begin(), required.end(), input.name) != required.end();
    return input;
}

std::optional<MCPTool> MCPTool::parse(const Json& tool) {
    const auto name = tool.find("name");
    if (name == tool.end() || !name->is_string()) return std::nullopt;
    MCPTool result;
    result.name = Unicode::withoutHiddenCharacters(name->get<std::string>());
    result.description = textMember(tool, "description");
    Json schema = Json::object();
    if (const auto it = tool.find("inputSchema"); it != tool.end() && it->is_object()) schema = *it;
    std::vector<std::string> required;
    if (const auto it = schema.find("required"); it != schema.end()) required = textList(*it);
    Json properties = Json::object();
    if (const auto it = schema.find("properties"); it != schema.end() && it->is_object() &&
                                                   std::all_of(it->begin(), it->end(),
                                                               [](const Json& p) { return p.is_object(); })) {
        properties = *it;
    }
    std::vector<std::string> names;
    for (auto it = properties.begin(); it != properties.end(); ++it) names.push_back(it.key());
    const auto isRequired = [&](const std::string& key) {
        return std::find(required.begin(), required.end(), Unicode::withoutHiddenCharacters(key)) != required.end();
    };
    std::stable_sort(names.begin(), names.end(), [&](const std::string& left, const std::string& right) {
        if (isRequired(left) != isRequired(right)) return isRequired(left);
        return Unicode::codePoints(left) < Unicode::codePoints(right);
    });
    for (const std::string& key : names) result.inputs.push_back(Input::parse(key, properties[key], required));
    return result;
}

std::vector<MCPTool> MCPTool::parseList(const Json& result) {
    const auto tools = result.find("tools");
    if (tools == result.end() || !tools->is_array()) return {};
    if (!std::all_of(tools->begin(), tools->end(), [](const Json& tool) { return tool.is_object(); })) return {};
    std::vector<MCPTool> parsed;
    for (const Json& tool : *tools) {
        if (auto one = parse(tool)) parsed.push_back(std::move(*one));
    }
    return parsed;
}

bool containsAny(const std::vector<std::string_view>& words, std::string_view text) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

bool MCPTool::looksLikeCreateTool(std::string_view name) {
    const std::string lower = Unicode::lowercased(name);
    return containsAny({"create", "add", "new"}, lower) &&
           containsAny({"task", "issue", "card", "ticket", "page", "todo", "item"}, lower);
}

namespace {

const Clock& machineClock() {
    static const SystemClock clock;
    return clock;
}

} // namespace

MCPClient::MCPClient(std::unique_ptr<MCPTransport> transport, const Clock* clock, std::chrono::milliseconds listingTime)
    : m_transport(std::move(transport))
    , m_clock(clock ? *clock : machineClock())
    , m_listingTime(listingTime) {}

MCPClient::~MCPClient() {
    if (m_transport) m_transport->close();
}

std::string MCPClient::encodeMessage(const Json& message) {
    try {
        return writeJson(message, JsonFormat::compact());
    } catch (const JsonError&) {
        return {};
    }
}

namespace {

// The end of the string literal that opens at `open` (the index just past its closing
// quote); npos when it is not closed.
std::size_t literalEnd(std::string_view text, std::size_t open) {
    std::size_t index = open + 1;
    while (true) {
        index = ByteScan::find(
            text, index,
            [](ByteScan::Word word) { return ByteScan::hasByte(word, '"') || ByteScan::hasByte(word, '\\'); },
            [](unsigned char byte) { return byte == '"' || byte == '\\'; });
        if (index >= text.size()) return std::string_view::npos;
        if (text[index] == '"') return index + 1;
        index += 2; // an escape and the character it escapes
    }
}

int hexValue(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

std::optional<char32_t> hexUnit(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    char32_t unit = 0;
    for (std::size_t index = at; index < at + 4; ++index) {
        const int digit = hexValue(text[index]);
        if (digit < 0) return std::nullopt;
        unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return unit;
}

// The value of a string literal without its quotes, as JSON defines it; none for one that
// JSON refuses (a raw control character, a bad escape, a lone surrogate, invalid UTF-8).
std::optional<std::string> decodedLiteral(std::string_view body) {
    std::string text;
    text.reserve(body.size());
    std::size_t index = 0;
    while (index < body.size()) {
        const std::size_t run = ByteScan::find(
            body, index,
            [](ByteScan::Word word) { return ByteScan::hasByte(word, '\\') || ByteScan::hasByteBelow(word, 0x20); },
            [](unsigned char byte) { return byte == '\\' || byte < 0x20; });
        text.append(body.substr(index, run - index));
        index = run;
        if (index == body.size()) break;
        if (body[index] != '\\' || index + 1 >= body.size()) return std::nullopt;
        const char escape = body[index + 1];
        index += 2;
        switch (escape) {
        case '"': text += '"'; break;
        case '\\': text += '\\'; break;
        case '/': text += '/'; break;
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
            auto unit = hexUnit(body, index);
            if (!unit) return std::nullopt;
            index += 4;
            char32_t point = *unit;
            if (point >= 0xD800 && point <= 0xDBFF) {
                if (index + 6 > body.size() || body[index] != '\\' || body[index + 1] != 'u') return std::nullopt;
                const auto low = hexUnit(body, index + 2);
                if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                point = 0x10000 + ((point - 0xD800) << 10) + (*low - 0xDC00);
                index += 6;
            } else if (point >= 0xDC00 && point <= 0xDFFF) {
                return std::nullopt;
            }
            text += Unicode::fromCodePoints(std::u32string(1, point));
            break;
        }
        default: return std::nullopt;
        }
    }
    if (!Unicode::isValidUTF8(text)) return std::nullopt;
    return text;
}

void restoreLongStrings(Json& value, const std::string& marker, std::vector<std::string>& strings) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() > marker.size() && text.starts_with(marker)) {
            std::size_t index = 0;
            const char* digits = text.data() + marker.size();
            const auto [end, error] = std::from_chars(digits, text.data() + text.size(), index);
            if (error == std::errc() && end == text.data() + text.size() && index < strings.size()) {
                value = std::move(strings[index]);
            }
        }
    } else if (value.is_array() || value.is_object()) {
        for (Json& element : value) restoreLongStrings(element, marker, strings);
    }
}

} // namespace

Json MCPClient::decodeMessage(std::string_view text, std::size_t longString) {
    // Long string values are cut out and decoded here; the rest, with a marker in their place,
    // goes to the general reader, and the values go back where the markers stand.
    // The marker reads "\x01tovrin-long-<uuid>-" once decoded, which no message of a server foresees.
    const std::string nonce = "tovrin-long-" + randomUUID() + "-";
    const std::string marker = "\x01" + nonce;
    std::string skeleton;
    std::vector<std::string> strings;
    std::size_t copied = 0;
    std::size_t index = text.find('"');
    while (index != std::string_view::npos) {
        const std::size_t end = literalEnd(text, index);
        if (end == std::string_view::npos) break;
        const std::size_t next = text.find_first_not_of(" \t\r\n", end);
        const bool isKey = next != std::string_view::npos && text[next] == ':';
        if (end - index - 2 >= longString && !isKey) {
            auto decoded = decodedLiteral(text.substr(index + 1, end - index - 2));
            if (!decoded) return Json(Json::value_t::discarded);
            skeleton.append(text.substr(copied, index - copied));
            skeleton += "\"\\u0001" + nonce + std::to_string(strings.size()) + "\"";
            strings.push_back(std::move(*decoded));
            copied = end;
        }
        index = text.find('"', end);
    }
    if (strings.empty()) return json::parseOrDiscarded(text, {.values = messageValueLimit});
    skeleton.append(text.substr(copied));
    Json value = json::parseOrDiscarded(skeleton, {.values = messageValueLimit});
    if (!value.is_discarded()) restoreLongStrings(value, marker, strings);
    return value;
}

Json MCPClient::request(const std::string& method, Json params, std::size_t replyByteLimit,
                        std::optional<std::chrono::milliseconds> waitLimit) {
    const std::int64_t id = m_nextID++;
    const std::string message = encodeMessage({{"id", id}, {"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    std::vector<Json> received = m_transport->send(message, true, replyByteLimit, waitLimit);
    for (Json& object : received) {
        if (!object.is_object() || !hasID(object, id)) continue;
        if (const auto error = object.find("error"); error != object.end() && error->is_object()) {
            const auto text = error->find("message");
            throw MCPError::server(text != error->end() && text->is_string() ? text->get<std::string>()
                                                                             : localized("The server returned an error"));
        }
        const auto result = object.find("result");
        if (result == object.end() || !result->is_object()) return Json::object();
        return std::move(*result);
    }
    throw MCPError::noResponse();
}

void MCPClient::initialize() {
    const Json result = request("initialize", {{"capabilities", Json::object()},
                                               {"clientInfo", {{"name", "Tovrin"}, {"version", AppBundle::version()}}},
                                               {"protocolVersion", protocolVersion}});
    m_serverName.reset();
    if (const auto info = result.find("serverInfo"); info != result.end() && info->is_object()) {
        if (const auto name = info->find("name"); name != info->end() && name->is_string())
            m_serverName = Unicode::withoutHiddenCharacters(name->get<std::string>());
    }
    if (auto* http = dynamic_cast<MCPHTTPTransport*>(m_transport.get())) {
        const auto version = result.find("protocolVersion");
        http->protocolVersion =
            version != result.end() && version->is_string() ? version->get<std::string>() : std::string(protocolVersion);
    }
    m_transport->send(encodeMessage({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}, {"params", Json::object()}}),
                      false);
}

namespace {

// The bytes of text a tool holds, which is nearly all of what it takes in memory.
std::size_t textBytes(const MCPTool& tool) {
    std::size_t bytes = tool.name.size() + tool.description.size();
    for (const MCPTool::Input& input : tool.inputs) {
        bytes += input.name.size() + input.type.size() + input.description.size();
        for (const std::string& option : input.options) bytes += option.size();
    }
    return bytes;
}

MCPError toolListTooLarge() {
    Log::warning("mcp: the server's list of tools is larger than 4 MiB; refused");
    return MCPError::tooLarge(localized("The server\u2019s list of tools is larger than 4 MiB"));
}

} // namespace

MCPToolList MCPClient::listTools() {
    static_assert(toolListByteLimit == 4 * 1024 * 1024, "the error names the limit");
    MCPToolList list;
    std::set<std::string> names;
    std::size_t heldBytes = 0;
    Json params = Json::object();
    // One deadline for all the pages: a server that sends each page just before a request's
    // own deadline would otherwise keep one listing for an hour and more.
    const Clock::Uptime deadline = m_clock.uptime() + m_listingTime;
    for (int page = 0;; ++page) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock.uptime());
        if (page == pageLimit || (page > 0 && left <= std::chrono::milliseconds::zero())) {
            list.cutShort = true;
            break;
        }
        Json result;
        try {
            result = request("tools/list", params, toolListByteLimit, std::max(left, std::chrono::milliseconds(1)));
        } catch (const MCPError& error) {
            if (error.errorCase() == MCPError::Case::tooLarge) throw toolListTooLarge();
            // A later page that did not come in the listing's time leaves the earlier ones.
            if (page == 0 || m_clock.uptime() < deadline) throw;
            list.cutShort = true;
            break;
        }
        bool added = false;
        for (MCPTool& tool : MCPTool::parseList(result)) {
            // A server that lists a tool again on every page gets it kept once.
            if (!names.insert(tool.name).second) continue;
            heldBytes += textBytes(tool);
            if (heldBytes > toolListByteLimit) throw toolListTooLarge();
            list.tools.push_back(std::move(tool));
            added = true;
        }
        const auto cursor = result.find("nextCursor");
        if (cursor == result.end() || !cursor->is_string()) break;
        // A page that adds nothing ends the listing too, so a server that keeps sending
        // empty or repeated pages with a cursor cannot keep us here.
        if (!added) break;
        if (list.tools.size() >= toolLimit) {
            list.cutShort = true;
            break;
        }
        params = {{"cursor", cursor->get<std::string>()}};
    }
    if (list.cutShort) Log::info("mcp: the listing of tools was cut short after " + std::to_string(list.tools.size()) + " tools");
    return list;
}

MCPToolAnswer MCPClient::callTool(const std::string& name, const Json& arguments) {
    Json result = request("tools/call", {{"arguments", arguments}, {"name", name}});
    MCPToolAnswer answer;
    std::vector<std::string> texts;
    if (const auto content = result.find("content"); content != result.end() && content->is_array() &&
                                                     std::all_of(content->begin(), content->end(),
                                                                 [](const Json& item) { return item.is_object(); })) {
        for (Json& item : *content) {
            if (textMember(item, "type") == "text" && item.contains("text") && item["text"].is_string()) {
                texts.push_back(std::move(item["text"].get_ref<std::string&>()));
            }
        }
    }
    answer.text = texts.size() == 1 ? std::move(texts.front()) : Unicode::joined(texts, "\n");
    if (const auto structured = result.find("structuredContent"); structured != result.end() && structured->is_object()) {
        answer.structured = *structured;
    }
    const auto isError = result.find("isError");
    if (isError != result.end() && isError->is_boolean() && isError->get<bool>()) {
        throw MCPError::server(answer.text.empty() ? localized("The tool returned an error") : answer.text);
    }
    return answer;
}

std::optional<Json> mcpAnswerObject(const std::string& text, const std::optional<Json>& structured) {
    if (structured) return structured;
    Json parsed = json::parseOrDiscarded(text, {.values = MCPClient::messageValueLimit});
    if (parsed.is_object()) return parsed;
    return std::nullopt;
}

std::optional<std::string> mcpAnswerValue(const std::vector<std::string>& keys, const Json& object, int depth) {
    if (!object.is_object()) return std::nullopt;
    for (const std::string& key : keys) {
        const auto it = object.find(key);
        if (it == object.end()) continue;
        if (it->is_string() && !it->get_ref<const std::string&>().empty()) return it->get<std::string>();
        if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
        if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
        if (it->is_number_float()) {
            const double value = it->get<double>();
            if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18) {
                return std::to_string(static_cast<std::int64_t>(value));
            }
        }
    }
    if (depth < 1) return std::nullopt;
    for (const Json& value : object) {
        if (!value.is_object()) continue;
        if (auto found = mcpAnswerValue(keys, value, depth - 1)) return found;
    }
    return std::nullopt;
}

std::optional<std::string> mcpAnswerLink(const std::string& text, const std::optional<Json>& structured) {
    if (const auto object = mcpAnswerObject(text, structured)) {
        if (auto value = mcpAnswerValue({"url", "web_url", "webUrl", "link", "permalink"}, *object, 2)) {
            // A URL that names a scheme and holds nothing a URL cannot.
            const auto colon = value->find(':');
            const bool schemeOK = colon != std::string::npos && colon > 0 &&
                                  std::isalpha(static_cast<unsigned char>((*value)[0])) &&
                                  value->find_first_of(" \t\r\n\"<>\\^`{|}") == std::string::npos;
            if (schemeOK) return value;
        }
    }
    const auto links = webLinks(text);
    if (links.empty()) return std::nullopt;
    return links.front();
}

} // namespace tovrin
