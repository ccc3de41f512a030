#include "OrvelCore/Settings/MCPServerEditor.hpp"

#include <algorithm>

#include "OrvelCore/Engines/EngineHost.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/Tasks/LoginShellVariable.hpp"
#include "OrvelCore/Tasks/MCPSecrets.hpp"
#include "OrvelCore/Tasks/MCPTaskCreation.hpp"
#include "OrvelCore/Tasks/MCPTaskValues.hpp"

namespace tovrin {
namespace {

std::string lowercased(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isLoopbackHost(std::string host) {
    host = lowercased(std::move(host));
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    std::size_t start = 0;
    while (start <= host.size()) {
        const auto end = std::min(host.find('.', start), host.size());
        const auto part = host.substr(start, end - start);
        if (part.empty() || part.size() > 3 || !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

// A value that would end the header line early and start another one.
bool breaksHeaderLine(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

constexpr std::string_view mcpService = "com.kelvane.tovrin.mcp";

} // namespace

MCPServerEditor::MCPServerEditor(MCPEditing editing, Keychain& keychain, const EngineHost& host, Callbacks callbacks)
    : m_editing(std::move(editing))
    , m_keychain(keychain)
    , m_host(host)
    , m_callbacks(std::move(callbacks))
    , m_config(m_editing.config) {
    // A name brought in from another application's configuration, or stored before, is shown
    // in the name field: none of its direction controls or hidden characters acts there, and none
    // is saved again.
    m_config.name = Unicode::withoutHiddenCharacters(m_config.name);
    // Codex names the shell variable of its bearer token beside the header values it gives
    // (not as a header of its own); the entry keeps it in its environment, where the read
    // button and Save look for it.
    const std::string bearer(MCPSecrets::bearerVariableEntry);
    if (const auto named = m_editing.importedHeaders.find(bearer);
        named != m_editing.importedHeaders.end() && !named->second.empty() &&
        std::ranges::find(m_editing.config.headerNames, bearer) == m_editing.config.headerNames.end() &&
        !m_config.environment.contains(bearer))
        m_config.environment[bearer] = named->second;
    for (auto& [name, value] : m_config.environment) {
        if (name == MCPSecrets::bearerVariableEntry || !value.empty()) continue;
        value = readSecret("env:" + name).value_or("");
    }
    for (const auto& name : m_editing.config.headerNames) m_headers[name] = readSecret(name).value_or("");
    if (m_config.transport == MCPServerConfig::Transport::http && m_headers.empty()) m_headers["Authorization"] = "";
    m_arguments = joinShellWords(m_editing.config.arguments);
}

MCPServerEditor::~MCPServerEditor() { *m_alive = false; }

std::optional<std::string> MCPServerEditor::readSecret(const std::string& name) {
    try {
        auto value = m_keychain.read(mcpService, m_editing.config.id + "|" + name);
        if (!value || !Unicode::isValidUTF8(*value)) return std::nullopt;
        return value;
    } catch (const KeychainError&) {
        // Shown empty, but a value the keyring still holds must not be wiped by Save.
        m_unreadable.insert(name);
        return std::nullopt;
    }
}

std::string MCPServerEditor::title() const { return localized(m_editing.isNew ? "Add an MCP Server" : "MCP Server"); }

std::optional<std::string> MCPServerEditor::fromLine() const {
    if (!m_editing.from) return std::nullopt;
    return localizedFormat("From %@: where to reach it, not its keys", {*m_editing.from});
}

void MCPServerEditor::setName(std::string name) {
    m_config.name = std::move(name);
}

void MCPServerEditor::setTransport(MCPServerConfig::Transport transport) {
    m_config.transport = transport;
    changed.emit();
}

void MCPServerEditor::setURL(std::string url) {
    m_config.url = std::move(url);
}

void MCPServerEditor::setCommand(std::string command) {
    m_config.command = std::move(command);
}

void MCPServerEditor::setArguments(std::string line) {
    m_arguments = std::move(line);
}

std::vector<std::string> MCPServerEditor::environmentNames() const {
    std::vector<std::string> names;
    for (const auto& [name, value] : m_config.environment)
        if (name != MCPSecrets::bearerVariableEntry) names.push_back(name);
    return names; // the map keeps them sorted
}

std::string MCPServerEditor::environmentValue(const std::string& name) const {
    const auto it = m_config.environment.find(name);
    return it == m_config.environment.end() ? "" : it->second;
}

void MCPServerEditor::setEnvironmentValue(const std::string& name, std::string value) {
    if (name == MCPSecrets::bearerVariableEntry) return;
    m_config.environment[name] = std::move(value);
}

std::vector<MCPServerEditor::HeaderRow> MCPServerEditor::headerRows() const {
    std::vector<HeaderRow> rows;
    const auto bearer = m_config.environment.find(std::string(MCPSecrets::bearerVariableEntry));
    for (const auto& [name, value] : m_headers) {
        HeaderRow row{name, value, name == "Authorization" ? localized("Bearer \u2026") : "", std::nullopt, std::nullopt};
        if (name == "Authorization" && value.empty() && bearer != m_config.environment.end())
            row.readTitle = localizedFormat("Read %@", {bearer->second});
        const auto imported = m_editing.importedHeaders.find(name);
        if (imported != m_editing.importedHeaders.end() && !imported->second.empty() && value != imported->second &&
            m_editing.from)
            row.copyTitle = localizedFormat("Copy from %@", {*m_editing.from});
        rows.push_back(std::move(row));
    }
    return rows;
}

void MCPServerEditor::setHeaderValue(const std::string& name, std::string value) {
    m_headers[name] = std::move(value);
}

void MCPServerEditor::removeHeader(const std::string& name) {
    m_headers.erase(name);
    changed.emit();
}

void MCPServerEditor::setNewHeader(std::string text) {
    m_newHeader = std::move(text);
}

bool MCPServerEditor::canAddHeader() const { return !trimmedSpacesAndTabs(m_newHeader).empty(); }

bool MCPServerEditor::isHeaderName(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

void MCPServerEditor::addHeader() {
    const std::string name = trimmedSpacesAndTabs(m_newHeader);
    if (name.empty() || !isHeaderName(name)) return;
    if (!m_headers.contains(name)) m_headers[name] = "";
    m_newHeader.clear();
    changed.emit();
}

void MCPServerEditor::readTokenFromShell(const std::string& name) {
    const auto bearer = m_config.environment.find(std::string(MCPSecrets::bearerVariableEntry));
    if (bearer == m_config.environment.end()) return;
    const std::string variable = bearer->second;
    loginShellVariable(m_host, variable, [this, alive = m_alive, name, variable](std::optional<std::string> value) {
        if (!*alive) return;
        const std::string unset = localizedFormat("%@ isn\u2019t set in your shell", {variable});
        if (value && !value->empty()) {
            m_headers[name] = "Bearer " + *value;
            // An earlier failed read no longer holds; a connection's message stays.
            if (m_status == unset) m_status.reset();
        } else {
            m_status = unset;
        }
        changed.emit();
    });
}

void MCPServerEditor::copyImportedValue(const std::string& name) {
    const auto imported = m_editing.importedHeaders.find(name);
    if (imported == m_editing.importedHeaders.end()) return;
    m_headers[name] = imported->second;
    changed.emit();
}

bool MCPServerEditor::isUsableURL(std::string_view url) {
    const auto parts = URLComponents::parse(url);
    if (!parts || !parts->host || parts->host->empty()) return false;
    const std::string scheme = lowercased(parts->scheme);
    return scheme == "https" || (scheme == "http" && isLoopbackHost(*parts->host));
}

bool MCPServerEditor::canSave() const {
    if (m_config.transport == MCPServerConfig::Transport::stdio) {
        if (m_config.command.empty()) return false;
    } else {
        if (!isUsableURL(m_config.url)) return false;
        for (const auto& [name, value] : m_headers)
            if (breaksHeaderLine(value)) return false;
    }
    return true;
}

void MCPServerEditor::saveEntry() {
    if (!canSave()) return;
    MCPServerConfig entry = m_config;
    entry.name = trimmedSpacesAndTabs(entry.name);
    if (entry.name.empty()) {
        const std::string address = m_config.address();
        entry.name = address.empty() ? "MCP" : address;
    }
    entry.arguments = splitShellWords(m_arguments);
    entry.headerNames.clear();
    for (const auto& [name, value] : m_headers) entry.headerNames.push_back(name);
    if (m_callbacks.save) m_callbacks.save(entry, m_headers, m_unreadable);
    if (m_callbacks.dismiss) m_callbacks.dismiss();
}

void MCPServerEditor::removeEntry() {
    if (m_editing.isNew) return;
    if (m_callbacks.remove) m_callbacks.remove(m_config);
    if (m_callbacks.dismiss) m_callbacks.dismiss();
}

void MCPServerEditor::cancel() {
    if (m_callbacks.dismiss) m_callbacks.dismiss();
}

void MCPServerEditor::appear() {
    if (!m_editing.isNew && m_config.isReady()) connect();
}

std::string MCPServerEditor::connectTitle() const {
    if (m_connecting) return localized("Connecting\u2026");
    return localized(m_tools.empty() ? "Connect" : "Reconnect");
}

void MCPServerEditor::connect() {
    if (m_connecting) return;
    m_connecting = true;
    m_status.reset();
    changed.emit();
    MCPServerConfig copy = m_config;
    copy.arguments = splitShellWords(m_arguments);
    if (copy.transport == MCPServerConfig::Transport::http && !isUsableURL(copy.url)) {
        m_status = localized("Use an https address, or http to this computer");
        m_connecting = false;
        changed.emit();
        return;
    }
    std::map<std::string, std::string> headers;
    for (const auto& [name, value] : m_headers)
        if (!value.empty() && !breaksHeaderLine(value)) headers[name] = value;
    copy.headerNames.clear();
    for (const auto& [name, value] : headers) copy.headerNames.push_back(name);
    MCPTaskCreation::connectAndList(
        m_host, m_keychain, copy, headers,
        [this, alive = m_alive, name = copy.name](Result<std::pair<std::optional<std::string>, MCPToolList>> result) {
            if (!*alive) return;
            m_connecting = false;
            if (!result) {
                m_status = describeError(result.error());
                changed.emit();
                return;
            }
            auto& [serverName, list] = result.value();
            m_tools = std::move(list.tools);
            const std::string shown = serverName && !serverName->empty() ? *serverName : name;
            const std::string count = std::to_string(m_tools.size());
            if (list.cutShort)
                m_status = m_tools.size() == 1
                               ? localizedFormat("Connected to %@: 1 tool; the list was cut short", {shown})
                               : localizedFormat("Connected to %@: %d tools; the list was cut short", {shown, count});
            else
                m_status = m_tools.size() == 1 ? localizedFormat("Connected to %@: 1 tool", {shown})
                                               : localizedFormat("Connected to %@: %d tools", {shown, count});
            if (m_config.createTool.empty()) {
                if (const auto tool = MCPSuggestions::createTool(m_tools)) {
                    m_config.createTool = tool->name;
                    m_config.createFields = MCPSuggestions::suggested(*tool, false);
                }
            }
            if (m_config.attachTool.empty()) {
                if (const auto tool = MCPSuggestions::attachTool(m_tools)) {
                    m_config.attachTool = tool->name;
                    m_config.attachFields = MCPSuggestions::suggested(*tool, true);
                }
            }
            changed.emit();
        });
}

bool MCPServerEditor::showsToolPart() const { return !m_tools.empty() || !m_config.createTool.empty(); }

void MCPServerEditor::setLinkPattern(std::string pattern) {
    m_config.linkPattern = std::move(pattern);
}

std::map<std::string, MCPField>& MCPServerEditor::fields(Section section) {
    return section == Section::create ? m_config.createFields : m_config.attachFields;
}

const std::map<std::string, MCPField>& MCPServerEditor::fields(Section section) const {
    return section == Section::create ? m_config.createFields : m_config.attachFields;
}

std::optional<MCPTool> MCPServerEditor::chosenTool(Section section) const {
    const std::string& name = section == Section::create ? m_config.createTool : m_config.attachTool;
    const auto it = std::ranges::find(m_tools, name, &MCPTool::name);
    if (name.empty() || it == m_tools.end()) return std::nullopt;
    return *it;
}

std::string MCPServerEditor::toolMenuTitle(Section section) const {
    const std::string& name = section == Section::create ? m_config.createTool : m_config.attachTool;
    if (!name.empty()) return name;
    return localized(section == Section::create ? "Choose a Tool" : "None");
}

void MCPServerEditor::selectTool(Section section, const MCPTool& tool) {
    (section == Section::create ? m_config.createTool : m_config.attachTool) = tool.name;
    fields(section) = MCPSuggestions::suggested(tool, section == Section::attach);
    changed.emit();
}

void MCPServerEditor::clearAttachTool() {
    m_config.attachTool.clear();
    m_config.attachFields.clear();
    changed.emit();
}

std::vector<MCPField::Source> MCPServerEditor::sources(Section section) {
    using S = MCPField::Source;
    if (section == Section::create)
        return {S::skip, S::title, S::description, S::link, S::time, S::recording, S::evidencePath, S::fixed};
    return {S::skip, S::createdID, S::evidenceBase64, S::evidenceFilename, S::evidenceMime, S::evidencePath, S::title,
            S::fixed};
}

std::vector<MCPServerEditor::FieldRow> MCPServerEditor::fieldRows(Section section) const {
    std::vector<FieldRow> rows;
    const auto tool = chosenTool(section);
    if (!tool) return rows;
    const auto& mapping = fields(section);
    for (const auto& input : tool->inputs) {
        const auto it = mapping.find(input.name);
        rows.push_back({input, input.name + (input.required ? " *" : ""),
                        it == mapping.end() ? MCPField{} : it->second});
    }
    return rows;
}

void MCPServerEditor::setSource(Section section, const std::string& input, MCPField::Source source) {
    auto& mapping = fields(section);
    const auto it = mapping.find(input);
    mapping[input] = MCPField{source, it == mapping.end() ? "" : it->second.value};
    changed.emit();
}

void MCPServerEditor::setFixedValue(Section section, const std::string& input, std::string value) {
    fields(section)[input] = MCPField{MCPField::Source::fixed, std::move(value)};
}

} // namespace tovrin
