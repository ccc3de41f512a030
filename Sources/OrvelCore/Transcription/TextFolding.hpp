#pragma once

#include "OrvelCore/Foundation/UnicodeText.hpp"

namespace tovrin {

// Former name of the shared text rules, kept while the dictionary code still includes it;
// new code uses UnicodeText directly.
namespace TextFolding {
using UnicodeText::lowercased;
} // namespace TextFolding

} // namespace tovrin
