#pragma once

// The Unicode classes that the tokenizer's pre-tokenising pattern uses: letters (\p{L}),
// numbers (\p{N}) and white space (the White_Space property).

#include <span>

namespace tovrin::whisper::unicode {

struct CodePointRange {
    char32_t first;
    char32_t last;
};

// Sorted, disjoint ranges.
std::span<const CodePointRange> letters();
std::span<const CodePointRange> numbers();

bool isLetter(char32_t code);
bool isNumber(char32_t code);
bool isWhiteSpace(char32_t code);

} // namespace tovrin::whisper::unicode
