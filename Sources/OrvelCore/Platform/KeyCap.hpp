#pragma once

#include <string>

namespace tovrin {

// One key as a key-cap picture shows it: the short text drawn on the cap and the name a
// screen reader says.
struct KeyCap {
    std::string text;
    std::string spoken;
    bool operator==(const KeyCap&) const = default;
};

} // namespace tovrin
