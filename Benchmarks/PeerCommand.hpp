// The peer command of a benchmark: a command line split at spaces, with placeholders such as
// {model} replaced by their values; and what a peer printed of its work.
#pragma once

#include <cstdio>
#include <optional>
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

struct StageRuns {
    std::string stage; // as the peer names it: "sample", "encode", "decode"
    int runs = 0;
};

// The stages a speech engine's command line counted in its closing timing lines, in their
// order: for whisper-cli, "sample time = 1200.00 ms /  5302 runs (...)", one per stage.
inline std::vector<StageRuns> peerStageRuns(const std::string& output) {
    std::vector<StageRuns> stages;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto time = line.find(" time =");
        const auto runs = line.rfind(" runs");
        const auto slash = line.rfind('/', runs);
        if (time == std::string::npos || runs == std::string::npos || slash == std::string::npos || slash < time)
            continue;
        const auto beforeName = time == 0 ? std::string::npos : line.find_last_of(" :", time - 1);
        const auto nameStart = beforeName == std::string::npos ? 0 : beforeName + 1;
        int count = 0;
        if (std::sscanf(line.c_str() + slash, "/ %d", &count) != 1) continue;
        stages.push_back({line.substr(nameStart, time - nameStart), count});
    }
    return stages;
}

// The encoder windows the peer said it ran (whisper-cli's "encode" stage), or none when it
// printed no such count.
inline std::optional<int> peerEncoderWindows(const std::string& output) {
    for (const StageRuns& stage : peerStageRuns(output)) {
        if (stage.stage == "encode") return stage.runs;
    }
    return std::nullopt;
}

// The counts of its work that a speech engine's command line printed, in its own words: for
// whisper-cli, its closing timing lines ("fallbacks =  20 p /   5 h", "sample time = ... ms /
// 5302 runs", one per stage). Without such lines, its last line, so that a reader sees what it
// did print.
inline std::string describePeerWork(const std::string& output) {
    std::string counts, last;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
        int poor = 0, high = 0;
        if (const auto at = line.find("fallbacks ="); at != std::string::npos) {
            if (std::sscanf(line.c_str() + at, "fallbacks = %d p / %d h", &poor, &high) == 2) {
                counts += (counts.empty() ? "" : ", ") + std::string("fallbacks ") + std::to_string(poor) + " p / " +
                          std::to_string(high) + " h (" + std::to_string(poor + high) + " in all)";
            }
            continue;
        }
        for (const StageRuns& stage : peerStageRuns(line))
            counts += (counts.empty() ? "" : ", ") + stage.stage + " " + std::to_string(stage.runs) + " runs";
    }
    if (!counts.empty()) return counts;
    if (last.empty()) return "printed nothing of its work";
    return "printed no counts of its work; its last line: " + last;
}

}  // namespace tovrin::bench
