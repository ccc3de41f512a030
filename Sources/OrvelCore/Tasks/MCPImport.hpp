#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/SettingsFile/MCPServerConfig.hpp"

namespace tovrin {

// MCP servers that other applications have set up, offered for import: where to reach each
// and the names of its headers and variables (environment values are never imported).
namespace MCPImport {

struct Found {
    std::string app; // "Claude Code", "Codex", "Claude Desktop"
    MCPServerConfig config;
    std::map<std::string, std::string> headerValues;
    std::string id() const { return app + "|" + config.name; }
    bool operator==(const Found&) const = default;
};

// Reads ~/.claude.json, ~/.codex/config.toml and the Claude desktop application's
// configuration under $XDG_CONFIG_HOME (~/.config when unset). Files that are missing,
// unreadable, not UTF-8 or not what they should be add nothing.
std::vector<Found> candidates(const std::filesystem::path& home,
                              const std::optional<std::filesystem::path>& configHome = std::nullopt);

std::optional<Found> server(const std::string& name, const Json& entry, const std::string& app);
std::vector<Found> readClaudeCode(std::string_view bytes, const std::string& homePath);
std::vector<Found> readClaudeDesktop(std::string_view bytes, const std::string& app);
std::vector<Found> readCodexConfig(std::string_view text);

} // namespace MCPImport
} // namespace tovrin
