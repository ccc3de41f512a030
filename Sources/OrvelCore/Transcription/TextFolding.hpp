#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Unicode text operations that transcription and its neighbours compare words and names with.
// All texts are UTF-8.
namespace TextFolding {

// Lower case by the Unicode rules, independent of any locale.
std::string lowercased(std::string_view text);

// The form in which letter case and diacritics no longer matter ("Café" and "CAFE" give
// the same text): decomposed, marks removed, case folded, composed again.
std::string folded(std::string_view text);

// The number of user-perceived characters (grapheme clusters).
std::size_t characterCount(std::string_view text);

// The words between runs of Unicode white space and line breaks; no empty words.
std::vector<std::string> whitespaceWords(std::string_view text);

// The words joined with single blanks.
std::string joined(const std::vector<std::string>& words, std::string_view separator = " ");

// The first character upper-cased by the Unicode rules, the rest unchanged.
std::string capitalizedFirst(std::string_view text);

// Every word (a run after white space) with its first character upper-cased and the rest
// lower-cased, the way a title is written.
std::string capitalizedWords(std::string_view text);

} // namespace TextFolding
} // namespace tovrin
