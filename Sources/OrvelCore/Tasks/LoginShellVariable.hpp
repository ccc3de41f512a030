#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Engines/EngineHost.hpp"

namespace tovrin {

// The value of one environment variable as the user's login shell sets it (for a token
// another application names by variable). The name reaches the shell as a positional
// argument; a name that is not letters, digits and "_" gives none without starting a shell.
// None too when the shell fails, runs over 10 s or prints nothing. `completion` runs on the
// main queue.
void loginShellVariable(const EngineHost& host, const std::string& name,
                        std::function<void(std::optional<std::string>)> completion);

// The arguments of that run for the shell at `shellPath`: a login run of a command that prints
// the variable named by its first argument, in the form that shell understands (fish and csh
// name their arguments $argv, the others $1 after a $0 word). The name is always the last one.
std::vector<std::string> loginShellVariableArguments(const std::string& name, std::string_view shellPath);

} // namespace tovrin
