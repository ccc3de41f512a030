#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Settings/IntegrationsSection.hpp"
#include "OrvelCore/Tasks/MCPClient.hpp"

namespace tovrin {

struct EngineHost;
class Keychain;

// The logic of the sheet that describes one MCP server: how it is reached, its header and
// environment values, and which tools create a task and attach the evidence, with the
// source of each argument. Nothing is stored while it is open: Save hands the entry and the
// header values to `save`, Remove the entry to `remove`. Main thread only.
class MCPServerEditor {
public:
    enum class Section { create, attach };

    struct Callbacks {
        std::function<void(const MCPServerConfig&, const std::map<std::string, std::string>&,
                           const std::set<std::string>& keptSecrets)>
            save;
        std::function<void(const MCPServerConfig&)> remove;
        std::function<void()> dismiss;
    };

    struct HeaderRow {
        std::string name;
        std::string value;
        std::string prompt;                  // "Bearer …" for Authorization
        std::optional<std::string> readTitle; // "Read <variable>"
        std::optional<std::string> copyTitle; // "Copy from <app>"
    };

    struct FieldRow {
        MCPTool::Input input;
        std::string label; // the name, " *" when required
        MCPField field;
    };

    MCPServerEditor(MCPEditing editing, Keychain& keychain, const EngineHost& host, Callbacks callbacks);
    ~MCPServerEditor();
    MCPServerEditor(const MCPServerEditor&) = delete;
    MCPServerEditor& operator=(const MCPServerEditor&) = delete;

    const MCPEditing& editing() const { return m_editing; }
    const MCPServerConfig& config() const { return m_config; }
    std::string title() const;
    std::optional<std::string> fromLine() const;

    // The connection fields. Edits of a value (a typed text) publish nothing: the view that
    // shows the field already shows it.
    void setName(std::string name);
    void setTransport(MCPServerConfig::Transport transport);
    void setURL(std::string url);
    void setCommand(std::string command);
    const std::string& arguments() const { return m_arguments; }
    void setArguments(std::string line);
    std::vector<std::string> environmentNames() const;
    std::string environmentValue(const std::string& name) const;
    void setEnvironmentValue(const std::string& name, std::string value);

    // Headers.
    std::vector<HeaderRow> headerRows() const;
    const std::map<std::string, std::string>& headers() const { return m_headers; }
    void setHeaderValue(const std::string& name, std::string value);
    void removeHeader(const std::string& name);
    const std::string& newHeader() const { return m_newHeader; }
    void setNewHeader(std::string text);
    bool canAddHeader() const;
    void addHeader();
    void readTokenFromShell(const std::string& name);
    void copyImportedValue(const std::string& name);

    // A header name is an HTTP token of ASCII letters, digits, "-" and "_".
    static bool isHeaderName(std::string_view name);
    // An HTTPS address, or plain HTTP to this computer.
    static bool isUsableURL(std::string_view url);

    // Closing.
    bool canSave() const;
    void saveEntry();
    void removeEntry();
    void cancel();

    // The connect row and the tools.
    void appear();
    void connect();
    bool connecting() const { return m_connecting; }
    std::string connectTitle() const;
    const std::optional<std::string>& status() const { return m_status; }
    const std::vector<MCPTool>& tools() const { return m_tools; }
    bool showsToolPart() const;
    void setLinkPattern(std::string pattern);
    std::optional<MCPTool> chosenTool(Section section) const;
    std::string toolMenuTitle(Section section) const;
    void selectTool(Section section, const MCPTool& tool);
    void clearAttachTool();
    static std::vector<MCPField::Source> sources(Section section);
    std::vector<FieldRow> fieldRows(Section section) const;
    void setSource(Section section, const std::string& input, MCPField::Source source);
    void setFixedValue(Section section, const std::string& input, std::string value);

    // Published when what the sheet shows changes beyond a typed value.
    Signal<> changed;

private:
    std::map<std::string, MCPField>& fields(Section section);
    const std::map<std::string, MCPField>& fields(Section section) const;
    std::optional<std::string> readSecret(const std::string& name);

    MCPEditing m_editing;
    Keychain& m_keychain;
    const EngineHost& m_host;
    Callbacks m_callbacks;
    MCPServerConfig m_config;
    std::map<std::string, std::string> m_headers;
    std::set<std::string> m_unreadable; // items the keyring would not give: left as they are
    std::string m_arguments;
    std::vector<MCPTool> m_tools;
    std::optional<std::string> m_status;
    bool m_connecting = false;
    std::string m_newHeader;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovrin
