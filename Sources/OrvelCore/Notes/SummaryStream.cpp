#include "OrvelCore/Notes/SummaryStream.hpp"

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const std::string* textMember(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

bool hasType(const Json* object, std::string_view type) {
    if (!object || !object->is_object()) return false;
    const std::string* value = textMember(*object, "type");
    return value && *value == type;
}

void claudeEvent(SummaryStream& stream, const std::string& type, const Json& event) {
    if (type == "system") {
        stream.understood = true;
        if (const std::string* model = textMember(event, "model"); model && !model->empty()) stream.model = *model;
    } else if (type == "stream_event") {
        stream.understood = true;
        const Json* inner = member(event, "event");
        if (!hasType(inner, "content_block_delta")) return;
        const Json* delta = member(*inner, "delta");
        if (!hasType(delta, "text_delta")) return;
        if (const std::string* piece = textMember(*delta, "text")) stream.text += *piece;
    } else if (type == "assistant") {
        stream.understood = true;
        const Json* message = member(event, "message");
        if (!message || !message->is_object()) return;
        const Json* content = member(*message, "content");
        if (!content || !content->is_array()) return;
        std::string joined;
        for (const Json& element : *content) {
            if (!hasType(&element, "text")) continue;
            if (const std::string* piece = textMember(element, "text")) joined += *piece;
        }
        if (!joined.empty()) stream.text = std::move(joined);
    } else if (type == "result") {
        stream.understood = true;
        const Json* isError = member(event, "is_error");
        const std::string* subtype = textMember(event, "subtype");
        if (isError && isError->is_boolean() && isError->get<bool>()) {
            stream.failed = true;
        } else if (subtype && *subtype != "success") {
            stream.failed = true;
        } else if (const std::string* result = textMember(event, "result")) {
            stream.final = *result;
        } else {
            stream.final = stream.text;
        }
    }
}

void codexEvent(SummaryStream& stream, const std::string& type, const Json& event) {
    if (type == "thread.started" || type == "turn.started") {
        stream.understood = true;
    } else if (type == "item.started" || type == "item.updated" || type == "item.completed") {
        stream.understood = true;
        const Json* item = member(event, "item");
        if (!hasType(item, "agent_message")) return;
        if (const std::string* text = textMember(*item, "text"); text && !text->empty()) stream.text = *text;
    } else if (type == "turn.completed") {
        stream.understood = true;
        stream.final = stream.text;
    } else if (type == "turn.failed" || type == "error") {
        stream.failed = true;
        stream.understood = true;
    }
}

bool isOnly(std::string_view text, auto predicate) {
    for (const char character : text) {
        if (!predicate(character)) return false;
    }
    return true;
}

bool isNumberAndDots(std::string_view text) {
    for (const char32_t character : Unicode::codePoints(text)) {
        if (character != U'.' && !Unicode::isNumber(character)) return false;
    }
    return true;
}

} // namespace

bool SummaryStream::feed(std::string_view chunk) {
    if (overflowed) return false;
    pending.append(chunk);
    bool changed = false;
    std::size_t start = 0;
    while (true) {
        const auto end = pending.find('\n', start);
        if (end == std::string::npos) break;
        changed = line(std::string_view(pending).substr(start, end - start)) || changed;
        start = end + 1;
    }
    pending.erase(0, start);
    if (pending.size() > pendingLimit) {
        pending.clear();
        pending.shrink_to_fit();
        overflowed = true;
        failed = true;
    }
    return changed;
}

bool SummaryStream::finish() {
    if (pending.empty()) return false;
    const std::string last = std::move(pending);
    pending.clear();
    return line(last);
}

bool SummaryStream::line(std::string_view bytes) {
    Json event;
    try {
        event = json::parse(bytes);
    } catch (const std::exception&) {
        return false;
    }
    if (!event.is_object()) return false;
    const std::string* type = textMember(event, "type");
    if (!type) return false;
    const std::string before = text;
    switch (engine) {
    case SummaryEngine::claude: claudeEvent(*this, *type, event); break;
    case SummaryEngine::codex: codexEvent(*this, *type, event); break;
    case SummaryEngine::included: break;
    }
    return text != before;
}

std::string SummaryStream::cleanMarkdown(std::string_view input) {
    std::string text = Unicode::trimmedLeadingWhitespaceAndLineBreaks(input);
    if (text.starts_with("```")) {
        const auto firstBreak = text.find('\n');
        if (firstBreak == std::string::npos) return "";
        text.erase(0, firstBreak + 1);
        const auto closing = text.rfind("\n```");
        if (closing != std::string::npos) {
            text.erase(closing);
        } else if (text.ends_with("```")) {
            text.erase(text.size() - 3);
        }
    }
    if (text.empty() || text.ends_with('\n')) return text;

    const auto lastBreak = text.rfind('\n');
    const std::size_t lastStart = lastBreak == std::string::npos ? 0 : lastBreak + 1;
    const std::string head = text.substr(0, lastStart);
    std::string last = text.substr(lastStart);
    const std::string trimmed = Unicode::trimmedWhitespace(last);

    if (isOnly(trimmed, [](char c) { return c == '#'; })) return head;
    if (isNumberAndDots(trimmed)) return head;
    if (trimmed == "-" || trimmed == "*" || trimmed == "•" || trimmed == "`" || trimmed == "``") return head;
    const auto bracket = last.rfind('[');
    if (bracket != std::string::npos && last.find(']', bracket) == std::string::npos) {
        last = Unicode::trimmedWhitespace(std::string_view(last).substr(0, bracket));
    }
    return head + last;
}

} // namespace tovrin
