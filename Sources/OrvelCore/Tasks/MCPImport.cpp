#include "OrvelCore/Tasks/MCPImport.hpp"

#include <algorithm>
#include <set>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"

namespace tovrin::MCPImport {
namespace {

bool allTexts(const Json& object) {
    return object.is_object() && std::all_of(object.begin(), object.end(), [](const Json& v) { return v.is_string(); });
}

std::string withoutQuotes(std::string_view text) {
    return Unicode::trimmedCharacters(text, "\"'");
}

std::string trimmedWhite(std::string_view text) {
    return trimmed(text);
}

std::vector<Found> readServers(const Json& servers, const std::string& app) {
    std::vector<std::string> names;
    for (auto it = servers.begin(); it != servers.end(); ++it) names.push_back(it.key());
    std::sort(names.begin(), names.end(), [](const std::string& left, const std::string& right) {
        return Unicode::codePoints(left) < Unicode::codePoints(right);
    });
    std::vector<Found> found;
    for (const std::string& name : names) {
        const Json& entry = servers[name];
        if (!entry.is_object()) continue;
        if (auto candidate = server(name, entry, app)) found.push_back(std::move(*candidate));
    }
    return found;
}

// A TOML value as the server tables write it: a list of texts, an inline table of texts, or a text.
Json codexValue(std::string_view text) {
    if (!text.empty() && text.front() == '[') {
        Json list = Json::array();
        for (const std::string& piece : Unicode::split(Unicode::trimmedCharacters(text, "[]"), ",")) {
            std::string value = withoutQuotes(trimmedWhite(piece));
            if (!value.empty()) list.push_back(std::move(value));
        }
        return list;
    }
    if (text.empty() || text.front() != '{') return withoutQuotes(text);
    Json map = Json::object();
    for (const std::string& piece : Unicode::split(Unicode::trimmedCharacters(text, "{}"), ",")) {
        const auto parts = Unicode::split(piece, "=");
        if (parts.size() != 2) continue;
        map[withoutQuotes(trimmedWhite(parts[0]))] = withoutQuotes(trimmedWhite(parts[1]));
    }
    return map;
}

std::optional<Found> codexServer(const std::string& name, Json table) {
    if (table.contains("http_headers")) table["headers"] = table["http_headers"];
    auto candidate = server(Unicode::replacingAll(name, "_", " "), table, "Codex");
    if (!candidate) return std::nullopt;
    const auto bearer = table.find("bearer_token_env_var");
    if (bearer != table.end() && bearer->is_string()) {
        std::set<std::string> headers(candidate->config.headerNames.begin(), candidate->config.headerNames.end());
        headers.insert("Authorization");
        candidate->config.headerNames.assign(headers.begin(), headers.end());
        candidate->headerValues[std::string(MCPSecrets::bearerVariableEntry)] = bearer->get<std::string>();
    }
    return candidate;
}

// The file's bytes; none when it is missing or cannot be read.
std::optional<std::string> readable(const std::filesystem::path& file) {
    try {
        return readFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Found> server(const std::string& name, const Json& entry, const std::string& app) {
    Found found;
    found.app = app;
    // The name is shown in the settings window: no direction control or hidden character of its own
    // acts there.
    found.config = MCPServerConfig::make(Unicode::withoutHiddenCharacters(Unicode::capitalizedWords(name)));
    if (const auto url = entry.find("url"); url != entry.end() && url->is_string()) {
        found.config.transport = MCPServerConfig::Transport::http;
        found.config.url = url->get<std::string>();
        if (const auto headers = entry.find("headers"); headers != entry.end() && allTexts(*headers)) {
            for (auto it = headers->begin(); it != headers->end(); ++it) {
                found.config.headerNames.push_back(it.key()); // Json keeps keys in ascending order
                found.headerValues[it.key()] = it->get<std::string>();
            }
        }
        return found;
    }
    if (const auto command = entry.find("command"); command != entry.end() && command->is_string()) {
        found.config.transport = MCPServerConfig::Transport::stdio;
        found.config.command = command->get<std::string>();
        if (const auto args = entry.find("args"); args != entry.end() && args->is_array() &&
                                                  std::all_of(args->begin(), args->end(), [](const Json& a) { return a.is_string(); })) {
            for (const Json& argument : *args) found.config.arguments.push_back(argument.get<std::string>());
        }
        if (const auto env = entry.find("env"); env != entry.end() && allTexts(*env)) {
            for (auto it = env->begin(); it != env->end(); ++it) found.config.environment[it.key()] = "";
        }
        return found;
    }
    return std::nullopt;
}

std::vector<Found> readClaudeCode(std::string_view bytes, const std::string& homePath) {
    const Json root = json::parseOrDiscarded(bytes);
    if (!root.is_object()) return {};
    Json servers = Json::object();
    if (const auto it = root.find("mcpServers"); it != root.end() && it->is_object()) servers = *it;
    if (const auto projects = root.find("projects"); projects != root.end() && projects->is_object()) {
        if (const auto project = projects->find(homePath); project != projects->end() && project->is_object()) {
            if (const auto more = project->find("mcpServers"); more != project->end() && more->is_object()) {
                for (auto it = more->begin(); it != more->end(); ++it) {
                    if (!servers.contains(it.key())) servers[it.key()] = *it;
                }
            }
        }
    }
    return readServers(servers, "Claude Code");
}

std::vector<Found> readClaudeDesktop(std::string_view bytes, const std::string& app) {
    const Json root = json::parseOrDiscarded(bytes);
    if (!root.is_object()) return {};
    const auto servers = root.find("mcpServers");
    if (servers == root.end() || !servers->is_object()) return {};
    return readServers(*servers, app);
}

std::vector<Found> readCodexConfig(std::string_view text) {
    std::vector<std::string> order;
    std::map<std::string, Json> tables;
    std::optional<std::string> current;
    std::optional<std::string> subTable;
    for (const std::string& rawLine : Unicode::split(text, "\n")) {
        const std::string line = trimmedSpacesAndTabs(rawLine);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto parts = Unicode::split(Unicode::trimmedCharacters(line, "[]"), ".");
            current.reset();
            subTable.reset();
            if (parts.size() >= 2 && parts[0] == "mcp_servers") {
                current = withoutQuotes(parts[1]);
                if (!tables.count(*current)) {
                    tables[*current] = Json::object();
                    order.push_back(*current);
                }
                if (parts.size() >= 3) subTable = parts[2];
            }
            continue;
        }
        if (!current) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = withoutQuotes(trimmedWhite(line.substr(0, equals)));
        const Json value = codexValue(trimmedWhite(line.substr(equals + 1)));
        Json& table = tables[*current];
        if (subTable) {
            if (!table[*subTable].is_object()) table[*subTable] = Json::object();
            table[*subTable][key] = value;
        } else {
            table[key] = value;
        }
    }
    std::vector<Found> found;
    for (const std::string& name : order) {
        if (auto candidate = codexServer(name, tables[name])) found.push_back(std::move(*candidate));
    }
    return found;
}

std::vector<Found> candidates(const std::filesystem::path& home, const std::optional<std::filesystem::path>& configHome) {
    std::vector<Found> found;
    const auto append = [&](std::vector<Found> more) {
        for (Found& candidate : more) found.push_back(std::move(candidate));
    };
    if (const auto bytes = readable(home / ".claude.json")) append(readClaudeCode(*bytes, home.string()));
    if (const auto text = readable(home / ".codex/config.toml"); text && Unicode::isValidUTF8(*text)) {
        append(readCodexConfig(*text));
    }
    const std::filesystem::path config = configHome && !configHome->empty() ? *configHome : home / ".config";
    if (const auto bytes = readable(config / "Claude/claude_desktop_config.json")) {
        append(readClaudeDesktop(*bytes, "Claude Desktop"));
    }
    return found;
}

} // namespace tovrin::MCPImport
