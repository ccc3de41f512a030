#include "OrvelCore/Foundation/JsonDecoding.hpp"

#include <algorithm>
#include <string>

#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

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

namespace {

// What the parser wanted, in words: "'}'" is the character itself; its names for the other
// tokens read as what a person would write there.
std::string expectedInWords(std::string_view token) {
    if (token.size() == 3 && token.front() == '\'' && token.back() == '\'')
        return localizedFormat("a %@ was expected", {token});
    if (token == "end of input") return localized("the document should end there");
    if (token == "string literal") return localized("a name in double quotes was expected");
    return localized("a value was expected");
}

// The parser's complaint in words, with its line and column: "line 3, column 14: a '}' was
// expected", rather than its "[json.exception.parse_error.101] parse error at line 3, …".
std::string parseErrorInWords(const Json::parse_error& error) {
    const std::string what = error.what();
    std::string where;
    if (const auto at = what.find("at line "); at != std::string::npos) {
        const auto comma = what.find(", column ", at);
        const auto colon = what.find(':', at);
        if (comma != std::string::npos && colon != std::string::npos && comma < colon) {
            where = localizedFormat("line %@, column %@",
                                    {std::string_view(what).substr(at + 8, comma - at - 8),
                                     std::string_view(what).substr(comma + 9, colon - comma - 9)});
        }
    }
    if (where.empty()) where = localizedFormat("character %@", {std::to_string(error.byte)});
    std::string problem;
    if (const auto expected = what.rfind("; expected "); expected != std::string::npos)
        problem = expectedInWords(std::string_view(what).substr(expected + 11));
    else if (what.find("empty input") != std::string::npos)
        problem = localized("the file is empty");
    else
        problem = localized("this is not valid JSON");
    return where + ": " + problem;
}

} // namespace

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
    } catch (const Json::parse_error& error) {
        throw DecodingError(localizedFormat("not valid JSON: %@", {parseErrorInWords(error)}));
    } catch (const Json::exception& error) {
        // Not only syntax: a number no double can hold ("1e400") is refused as well.
        throw DecodingError(std::string("not valid JSON: ") + error.what());
    }
}

} // namespace tovrin::json
