#include "OrvelCore/Foundation/JsonParsing.hpp"

namespace tovrin::json {

std::optional<std::size_t> tooDeepAt(std::string_view text) {
    // The lexer's view of structure agrees with this one up to the parser's first complaint, so a
    // document this passes never nests deeper in the parser either.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char c = text[index];
        if (inString) {
            if (c == '\\') ++index;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > maxNestingDepth) return index;
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return std::nullopt;
}

Json parseOrDiscarded(std::string_view text) {
    if (tooDeepAt(text)) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace tovrin::json
