#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "OrvelCore/Foundation/Json.hpp"

namespace tovrin::json {

// The deepest nesting of arrays and objects a document may have. Copying, comparing and
// printing a value recurse once per level, so a peer's "[[[[..." would overflow the stack far
// from the parser; no file or reply the program reads comes near this. Every JSON read from a
// peer or a file goes through `json::parse` (JsonDecoding.hpp), which refuses deeper nesting
// with a DecodingError, or through `parseOrDiscarded`.
inline constexpr std::size_t maxNestingDepth = 512;

// The most values (arrays, objects, strings, numbers, ...) one document may hold. Parsed, a
// value takes far more memory than its text: "{}," is three bytes and about a hundred once
// parsed, so a reply within any byte limit could still become gigabytes. No file or reply the
// program reads holds this many; a reader of replies that are small by nature asks for less.
inline constexpr std::size_t maxValueCount = 4'000'000;

struct ParseLimits {
    std::size_t values = maxValueCount;
};

// What one scan of a document's text tells before it is parsed. Brackets and commas inside
// strings do not count.
struct JsonShape {
    // Where the text opens an array or object deeper than maxNestingDepth (the offset of that
    // bracket), or nothing.
    std::optional<std::size_t> tooDeepAt;
    // At least as many as the values the document holds: one, and one more for each array,
    // object and comma ("[{},{}]" counts five).
    std::size_t values = 0;
};
JsonShape shapeOf(std::string_view text);

// shapeOf(text).tooDeepAt.
std::optional<std::size_t> tooDeepAt(std::string_view text);

// For readers that treat what is not JSON as absent: the document, or a discarded value for
// text that is not JSON, nests too deeply or holds more values than `limits` allow; never a
// throw.
Json parseOrDiscarded(std::string_view text, ParseLimits limits = {});

} // namespace tovrin::json
