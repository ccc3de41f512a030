#pragma once

#include <optional>

#include "OrvelCore/Foundation/Json.hpp"

namespace tovrin {

// A settings section whose typed form belongs to a part of the program that reads it
// itself: kept exactly as it was read and written back unchanged, so that no key the user
// or a newer version wrote is lost on save. Absent when the file had none.
struct KeptSection {
    std::optional<Json> value;

    bool operator==(const KeptSection&) const = default;
};

} // namespace tovrin
