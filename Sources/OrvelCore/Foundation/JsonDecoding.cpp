#include "OrvelCore/Foundation/JsonDecoding.hpp"

#include <algorithm>
#include <string>

#include "OrvelCore/Foundation/JsonParsing.hpp"

namespace tovrin::json {

Json unknownMembers(const Json& object, std::initializer_list<std::string_view> known) {
    Json extra = Json::object();
    if (!object.is_object()) return extra;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(known.begin(), known.end(), it.key()) == known.end()) extra[it.key()] = it.value();
    }
    return extra;
}

void mergeMissing(Json& object, const Json& extra) {
    if (!extra.is_object()) return;
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (!object.contains(it.key())) object[it.key()] = it.value();
    }
}

std::string reasonWithoutQuote(const std::exception& error) {
    std::string reason = error.what();
    if (const auto quoted = reason.find("; last read:"); quoted != std::string::npos) reason.erase(quoted);
    return reason;
}

Json parse(std::string_view text, ParseLimits limits) {
    const JsonShape shape = shapeOf(text);
    if (const auto at = shape.tooDeepAt) {
        throw DecodingError("not valid JSON: arrays and objects nest deeper than " + std::to_string(maxNestingDepth) +
                            " levels at byte " + std::to_string(*at + 1));
    }
    if (shape.values > limits.values)
        throw DecodingError("not read: the document holds more than " + std::to_string(limits.values) + " values");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        // Not only syntax: a number no double can hold ("1e400") is refused as well.
        throw DecodingError(std::string("not valid JSON: ") + error.what());
    }
}

} // namespace tovrin::json
