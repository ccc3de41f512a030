#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The first executable file named `name` in the folders of $PATH; none when there is none.
std::optional<std::filesystem::path> findProgram(std::string_view name);

// Starts `arguments[0]` (a path) with the remaining arguments as a process of its own session
// that this process never waits for: standard input, output and error are /dev/null, and it
// outlives this process. Returns false when the process could not be started.
bool spawnDetached(const std::vector<std::string>& arguments);

} // namespace tovrin
