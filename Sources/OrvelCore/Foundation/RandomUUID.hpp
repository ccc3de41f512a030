#pragma once

#include <string>

namespace tovrin {

// A new random (version 4) UUID in its upper-case 8-4-4-4-12 form, from the system's
// random generator. Throws std::runtime_error when that generator fails.
std::string randomUUID();

} // namespace tovrin
