#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tovrin {

// True when the two UTF-8 texts are canonically equivalent (the same after Unicode
// normalisation), the equality that user-edited names and settings use.
bool canonicallyEqual(std::string_view left, std::string_view right);

// The text without white space and line breaks at either end.
std::string trimmed(std::string_view text);

// The text without spaces and tabs at either end; line breaks stay.
std::string trimmedSpacesAndTabs(std::string_view text);

// The text with the ASCII letters A to Z lower-cased and every other byte as it is, whatever
// the locale: for schemes, hosts, header names, file extensions and language codes.
std::string asciiLowercased(std::string_view text);

// printf formatting of `values` by `pattern`, as long as the text needs (for log lines and
// reports; user-visible texts go through localizedFormat).
template <class... Values>
std::string formatted(const char* pattern, Values... values) {
    const int length = std::snprintf(nullptr, 0, pattern, values...);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, values...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The text as one single-quoted word of POSIX shell script (for scripts the program writes).
std::string shellQuoted(std::string_view text);

} // namespace tovrin
