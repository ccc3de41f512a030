#include "OrvelCore/Tasks/MCPTaskValues.hpp"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/TaskText.hpp"

namespace tovrin {
namespace {

// strtod in the C locale, whatever the process's locale is.
std::optional<double> numberInCLocale(const std::string& text) {
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text.c_str(), &end, cLocale);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::size_t index = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) index = 1;
    if (index == text.size()) return std::nullopt;
    for (std::size_t at = index; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

} // namespace

Json MCPTaskValues::convert(const std::string& text, std::string_view type) {
    if (type == "number") {
        if (const auto number = numberInCLocale(text); number && std::isfinite(*number)) return *number;
        return text;
    }
    if (type == "integer") {
        if (const auto number = wholeNumber(text)) return *number;
        return text;
    }
    if (type == "boolean") {
        const std::string lower = Unicode::lowercased(text);
        return lower == "true" || lower == "yes" || lower == "1" || lower == "s\u00ED" || lower == "si";
    }
    if (type == "array") {
        if (!text.empty() && text.front() == '[') {
            Json parsed = json::parseOrDiscarded(text, {.values = MCPClient::messageValueLimit});
            if (parsed.is_array()) return parsed;
        }
        Json pieces = Json::array();
        for (const std::string& piece : Unicode::split(text, ",")) {
            std::string trimmedPiece = trimmedSpacesAndTabs(piece);
            if (!trimmedPiece.empty()) pieces.push_back(std::move(trimmedPiece));
        }
        return pieces;
    }
    if (type == "object") {
        Json parsed = json::parseOrDiscarded(text, {.values = MCPClient::messageValueLimit});
        if (parsed.is_object()) return parsed;
        return text;
    }
    return text;
}

Json MCPTaskValues::arguments(const std::map<std::string, MCPField>& fields, const std::optional<MCPTool>& tool) const {
    Json object = Json::object();
    for (const auto& [input, field] : fields) {
        std::optional<std::string> text;
        switch (field.source) {
        case MCPField::Source::skip: break;
        case MCPField::Source::title: text = title; break;
        case MCPField::Source::description: text = description; break;
        case MCPField::Source::link: text = link; break;
        case MCPField::Source::time:
            if (time) text = clockText(*time);
            break;
        case MCPField::Source::recording: text = recording; break;
        case MCPField::Source::fixed: text = field.value; break;
        case MCPField::Source::evidenceBase64:
            if (evidencePNG) text = base64Encoded(*evidencePNG);
            break;
        case MCPField::Source::evidenceFilename:
            text = evidence ? evidence->filename().string() : std::string("evidence.png");
            break;
        case MCPField::Source::evidenceMime:
            if (evidencePNG) text = "image/png";
            break;
        case MCPField::Source::evidencePath:
            if (evidence) text = evidence->string();
            break;
        case MCPField::Source::createdID: text = createdID; break;
        }
        if (!text || text->empty()) continue;
        std::string type = "string";
        if (tool) {
            for (const MCPTool::Input& candidate : tool->inputs) {
                if (candidate.name == input) {
                    type = candidate.type;
                    break;
                }
            }
        }
        object[input] = convert(*text, type);
    }
    return object;
}

namespace MCPSuggestions {

MCPField suggestion(const MCPTool::Input& input, bool forAttach) {
    const std::string name = Unicode::lowercased(input.name);
    const auto has = [&](std::initializer_list<std::string_view> words) {
        for (const auto word : words) {
            if (name.find(word) != std::string::npos) return true;
        }
        return false;
    };
    using Source = MCPField::Source;
    if (!forAttach) {
        if (has({"title", "summary", "subject"}) || name == "name") return {Source::title, ""};
        if (has({"description", "body", "content", "notes", "details", "text"})) return {Source::description, ""};
        if (has({"url", "link"})) return {Source::link, ""};
        return {input.required ? Source::fixed : Source::skip, ""};
    }
    if (has({"base64", "content", "data"})) return {Source::evidenceBase64, ""};
    if (has({"filename", "file_name", "name"})) return {Source::evidenceFilename, ""};
    if (has({"mime", "content_type", "type"}) && input.type == "string" && input.options.empty()) {
        return {Source::evidenceMime, ""};
    }
    if (has({"task_id", "taskid", "issue_id", "issueid", "card_id", "page_id"}) || name == "id") {
        return {Source::createdID, ""};
    }
    if (has({"path", "file"})) return {Source::evidencePath, ""};
    return {input.required ? Source::fixed : Source::skip, ""};
}

std::map<std::string, MCPField> suggested(const MCPTool& tool, bool forAttach) {
    std::map<std::string, MCPField> fields;
    for (const MCPTool::Input& input : tool.inputs) fields[input.name] = suggestion(input, forAttach);
    return fields;
}

std::optional<MCPTool> createTool(const std::vector<MCPTool>& tools) {
    for (const MCPTool& tool : tools) {
        if (MCPTool::looksLikeCreateTool(tool.name)) return tool;
    }
    return std::nullopt;
}

std::optional<MCPTool> attachTool(const std::vector<MCPTool>& tools) {
    for (const MCPTool& tool : tools) {
        const std::string lower = Unicode::lowercased(tool.name);
        if (lower.find("attach") != std::string::npos || lower.find("upload") != std::string::npos) return tool;
    }
    return std::nullopt;
}

} // namespace MCPSuggestions
} // namespace tovrin
