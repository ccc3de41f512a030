#pragma once

#include <string>
#include <vector>

namespace tovrin {

// The process entry: decides the launch road, prepares the application on its road, hands
// URLs to a running instance, parses the arguments and runs the chosen command. Returns the
// process exit code.
int programEntry(int argumentCount, char** argumentValues);

// The argument list the parser gets on the application road, whatever the process received.
const std::vector<std::string>& applicationRoadArguments();

// `arguments` without the first "-AppleLanguages" and the element after it; a last
// "-AppleLanguages" with nothing after it stays, and later occurrences are kept.
std::vector<std::string> withoutAppleLanguages(std::vector<std::string> arguments);

} // namespace tovrin
