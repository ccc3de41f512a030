#pragma once

#include <map>
#include <string>

#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

// An environment that holds exactly `values`: every other variable is unset. For the code that
// takes its environment as a Paths::Environment.
Paths::Environment environmentOf(std::map<std::string, std::string> values);

} // namespace tovrin
