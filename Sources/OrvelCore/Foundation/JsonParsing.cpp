#include "OrvelCore/Foundation/JsonParsing.hpp"

namespace tovrin::json {

JsonShape shapeOf(std::string_view text) {
    // The lexer's view of structure agrees with this one up to the parser's first complaint, so a
    // document this passes never nests deeper in the parser either.
    JsonShape shape{.tooDeepAt = std::nullopt, .values = 1};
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
            ++shape.values;
            if (++depth > maxNestingDepth && !shape.tooDeepAt) shape.tooDeepAt = index;
            break;
        case ']':
        case '}':
            if (depth > 0) --depth;
            break;
        case ',': ++shape.values; break;
        default: break;
        }
    }
    return shape;
}

std::optional<std::size_t> tooDeepAt(std::string_view text) {
    return shapeOf(text).tooDeepAt;
}

Json parseOrDiscarded(std::string_view text, ParseLimits limits) {
    const JsonShape shape = shapeOf(text);
    if (shape.tooDeepAt || shape.values > limits.values) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

} // namespace tovrin::json
