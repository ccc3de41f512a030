#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding, no line breaks).
std::string encodeBase64(std::string_view bytes);
// The bytes of a standard Base64 text; none for any other text (a wrong character, missing
// or extra padding, line breaks, bits left over in the last character).
std::optional<std::string> decodeStandardBase64(std::string_view text);

} // namespace tovrin
