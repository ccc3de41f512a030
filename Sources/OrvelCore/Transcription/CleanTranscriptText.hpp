#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// Engine text without its annotations: bracketed and parenthesised notes, special tokens and
// asterisk notes each become a space, white space runs collapse to one space, and the ends are
// trimmed.
std::string cleanTranscriptText(std::string_view text);

} // namespace tovrin
