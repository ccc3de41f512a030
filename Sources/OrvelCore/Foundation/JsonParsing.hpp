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

// Where `text` opens an array or object deeper than maxNestingDepth (the offset of that bracket),
// or nothing. Brackets inside strings do not count.
std::optional<std::size_t> tooDeepAt(std::string_view text);

// For readers that treat what is not JSON as absent: the document, or a discarded value for
// text that is not JSON or nests too deeply; never a throw.
Json parseOrDiscarded(std::string_view text);

} // namespace tovrin::json
