#pragma once

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

// Former name of the shared text rules, kept while the dictionary code still includes it;
// new code uses Unicode (Foundation/Unicode.hpp) directly.
namespace TextFolding {
using Unicode::lowercased;
} // namespace TextFolding

} // namespace tovrin
