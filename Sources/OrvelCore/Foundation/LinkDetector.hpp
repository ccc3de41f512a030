#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// Finds the web links in free text (calendar notes, task descriptions): runs that begin with
// "http://" or "https://" (any letter case) and bare hosts that begin with "www." (taken as
// http), each ending at white space or a character that cannot stand in an address, without
// trailing punctuation and without closing brackets that the link did not open. A link is
// kept only when it parses as an absolute address with a host. The one detector of the
// program: every area that looks for links in text asks here.
namespace LinkDetector {

// The links of `text` in text order, as absolute addresses ("www.example.com" becomes
// "http://www.example.com"). Repeats are kept.
std::vector<std::string> links(std::string_view text);

} // namespace LinkDetector
} // namespace tovrin
