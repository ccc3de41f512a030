#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// Standard Base64 with padding and no line breaks.
std::string base64Encoded(std::string_view bytes);

// The order of names in the user's locale, ignoring case (an ICU collator of the default
// locale at secondary strength): true when `left` sorts strictly before `right`.
bool localizedCaseInsensitiveLess(std::string_view left, std::string_view right);

} // namespace tovrin
