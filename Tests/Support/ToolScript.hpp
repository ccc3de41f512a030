#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Text.hpp" // shellQuoted, for the scripts tests write

namespace tovrin {

// Writes an executable bash script (mode 0755) standing in for an outside command-line tool
// and returns its path. `body` follows the "#!/bin/bash" line.
std::filesystem::path writeToolScript(const std::filesystem::path& file, std::string_view body);

} // namespace tovrin
