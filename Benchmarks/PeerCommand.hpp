// The peer command of a benchmark: a command line split at spaces, with placeholders such as
// {model} replaced by their values.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::bench {

using Placeholder = std::pair<std::string, std::string>;  // the name with its braces, and its value

// Each placeholder is replaced where the command has it, never inside a value already put in:
// a value may itself read "{model}" (the line that shows the command does so) or hold another
// placeholder's name.
inline std::vector<std::string> expandPeerCommand(const std::string& command,
                                                  const std::vector<Placeholder>& placeholders) {
    std::vector<std::string> arguments;
    std::istringstream words(command);
    std::string word;
    while (words >> word) {
        std::string expanded;
        for (std::size_t at = 0; at < word.size();) {
            bool replaced = false;
            for (const auto& [name, value] : placeholders) {
                if (name.empty() || word.compare(at, name.size(), name) != 0) continue;
                expanded += value;
                at += name.size();
                replaced = true;
                break;
            }
            if (!replaced) expanded += word[at++];
        }
        arguments.push_back(std::move(expanded));
    }
    return arguments;
}

}  // namespace tovrin::bench
