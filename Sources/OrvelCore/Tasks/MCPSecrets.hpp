#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/SettingsFile/MCPServerConfig.hpp"

namespace tovrin {

// The header values and environment secrets of MCP servers, one keyring item each under
// "com.kelvane.tovrin.mcp", account "<server id>|<name>" (a header's name, or "env:" and the
// variable's). The settings file keeps only the names.
namespace MCPSecrets {

inline constexpr std::string_view bearerVariableEntry = "bearer_token_env_var";

// None when there is no item, it is not UTF-8 or the keyring cannot be read.
std::optional<std::string> read(Keychain& keychain, std::string_view serverID, std::string_view name);
// Writes the value (an empty one removes the item). A refused write keeps the item that was
// there and throws KeychainError with the keyring's reason.
void save(Keychain& keychain, std::string_view value, std::string_view serverID, std::string_view name);
// Not reported when it fails.
void remove(Keychain& keychain, std::string_view serverID, std::string_view name);
// Every header and environment item of the server.
void removeAll(Keychain& keychain, const MCPServerConfig& config);

// The stored value of each header name that has one.
std::map<std::string, std::string> headerValues(Keychain& keychain, const MCPServerConfig& config);
// A copy whose empty environment values are filled from the keyring.
MCPServerConfig withSecretEnvironment(Keychain& keychain, const MCPServerConfig& config);
// A copy whose environment values went to the keyring (and are empty here). Throws
// KeychainError when the keyring refuses one; the values saved before it stay saved.
MCPServerConfig storingSecretEnvironment(Keychain& keychain, const MCPServerConfig& config);

} // namespace MCPSecrets

// The words of an arguments line, as a POSIX shell splits them (quotes and backslashes,
// no expansion).
std::vector<std::string> splitShellWords(std::string_view line);
// One line that `splitShellWords` gives back as the same words.
std::string joinShellWords(const std::vector<std::string>& words);

} // namespace tovrin
