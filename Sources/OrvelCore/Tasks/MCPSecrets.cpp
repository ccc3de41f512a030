#include "OrvelCore/Tasks/MCPSecrets.hpp"

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace MCPSecrets {
namespace {

std::string service() {
    return Keychain::serviceName("mcp");
}

std::string account(std::string_view serverID, std::string_view name) {
    return std::string(serverID) + "|" + std::string(name);
}

std::string environmentItem(std::string_view variable) {
    return "env:" + std::string(variable);
}

} // namespace

std::optional<std::string> read(Keychain& keychain, std::string_view serverID, std::string_view name) {
    try {
        auto value = keychain.read(service(), account(serverID, name));
        if (!value || value->empty() || !Unicode::isValidUTF8(*value)) return std::nullopt;
        return value;
    } catch (const KeychainError&) {
        return std::nullopt;
    }
}

void save(Keychain& keychain, std::string_view value, std::string_view serverID, std::string_view name) {
    if (value.empty()) {
        keychain.remove(service(), account(serverID, name));
        return;
    }
    keychain.write(service(), account(serverID, name), value, "Tovrin MCP server");
}

void remove(Keychain& keychain, std::string_view serverID, std::string_view name) {
    try {
        keychain.remove(service(), account(serverID, name));
    } catch (const KeychainError&) {
        // A secret that stays is harmless: nothing reads it without its server.
    }
}

void removeAll(Keychain& keychain, const MCPServerConfig& config) {
    for (const std::string& header : config.headerNames) remove(keychain, config.id, header);
    for (const auto& [variable, value] : config.environment) remove(keychain, config.id, environmentItem(variable));
}

std::map<std::string, std::string> headerValues(Keychain& keychain, const MCPServerConfig& config) {
    std::map<std::string, std::string> values;
    for (const std::string& header : config.headerNames) {
        if (auto value = read(keychain, config.id, header)) values.emplace(header, std::move(*value));
    }
    return values;
}

MCPServerConfig withSecretEnvironment(Keychain& keychain, const MCPServerConfig& config) {
    MCPServerConfig filled = config;
    for (auto& [variable, value] : filled.environment) {
        if (!value.empty() || variable == bearerVariableEntry) continue;
        value = read(keychain, config.id, environmentItem(variable)).value_or("");
    }
    return filled;
}

MCPServerConfig storingSecretEnvironment(Keychain& keychain, const MCPServerConfig& config) {
    MCPServerConfig stored = config;
    for (auto& [variable, value] : stored.environment) {
        if (variable == bearerVariableEntry) continue;
        save(keychain, value, config.id, environmentItem(variable));
        value.clear();
    }
    return stored;
}

} // namespace MCPSecrets

std::vector<std::string> splitShellWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool begun = false;
    char32_t quote = 0;
    bool escaped = false;
    for (const char32_t character : Unicode::codePoints(line)) {
        const std::string text = Unicode::fromCodePoints(std::u32string(1, character));
        if (escaped) {
            word += text;
            escaped = false;
            begun = true;
            continue;
        }
        if (character == '\\' && quote != '\'') {
            escaped = true;
            begun = true;
            continue;
        }
        if (quote != 0) {
            if (character == quote) {
                quote = 0;
            } else {
                word += text;
            }
            continue;
        }
        if (character == '\'' || character == '"') {
            quote = character;
            begun = true;
            continue;
        }
        if (Unicode::isWhitespaceOrLineBreak(character)) {
            if (begun) {
                words.push_back(word);
                word.clear();
                begun = false;
            }
            continue;
        }
        word += text;
        begun = true;
    }
    if (begun) words.push_back(word);
    return words;
}

std::string joinShellWords(const std::vector<std::string>& words) {
    std::vector<std::string> pieces;
    for (const std::string& word : words) {
        bool plain = !word.empty();
        for (const char32_t character : Unicode::codePoints(word)) {
            if (Unicode::isWhitespaceOrLineBreak(character) || character == '\'' || character == '"' ||
                character == '\\' || character == '$' || character == '`') {
                plain = false;
            }
        }
        pieces.push_back(plain ? word : "'" + Unicode::replacingAll(word, "'", "'\\''") + "'");
    }
    return Unicode::joined(pieces, " ");
}

} // namespace tovrin
