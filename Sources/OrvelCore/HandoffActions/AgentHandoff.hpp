#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"

namespace tovrin::AgentHandoff {

// "Claude Code" or "Codex", in every language.
std::string_view displayName(Handoff::Agent agent);

// "prompt 2025-03-07 14.05.09.md" for that moment, in the local time zone.
std::string promptFileName(Date now);

// Writes the prompt into a new file of `folder` named after `now`; when that name is taken
// (a second hand-off in the same second) " 2", " 3"… go before the extension. The file is
// created exclusively, owner-only, never through a symbolic link. Throws std::system_error.
std::filesystem::path writePromptFile(const std::filesystem::path& folder, Date now, std::string_view prompt);

// "Tovrin Claude Code 3F2A9C.command": the display name and the first six characters of `uuid`.
std::string scriptName(Handoff::Agent agent, std::string_view uuid);

// The command that starts the agent on the prompt file, for pasting into a shell.
std::string copiedCommand(Handoff::Agent agent, const std::filesystem::path& promptFile);

// Whether the agent folder of the settings can be worked in: a path to a directory.
bool isUsableFolder(std::string_view path);

} // namespace tovrin::AgentHandoff
