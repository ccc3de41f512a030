#pragma once

#include <string>

namespace tovrin {

// Seconds as clock text: "m:ss" below an hour, "h:mm:ss" from 3600 s on. Fractions are
// dropped, negative values count as 0, values above 359999 s as 359999 s, and a value that is
// not finite gives "0:00".
std::string clockText(double seconds);

} // namespace tovrin
