#pragma once

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "OrvelCore/Settings/IntegrationsSection.hpp"
// The page keeps its sheet in a QPointer, which needs the whole type wherever the page is.
#include "OrvelUI/Settings/MCPServerEditorSheet.hpp"

class QVBoxLayout;

namespace tovrin {

struct EngineHost;
class AsanaRows;
class AsanaRowsView;
class JiraRows;
class JiraRowsView;
class NotionRows;
class NotionRowsView;
class Workspace;

// The page of the Integrations tab: Linear, the MCP servers and the agents' folder. It
// takes its services when it is made, loads each time it is shown, and opens the MCP
// server editor as a modal sheet of its window.
class IntegrationsSectionView : public QWidget {
    Q_OBJECT
public:
    // Asks the user for a folder in a window of its own; none when cancelled.
    using FolderChooser = std::function<std::optional<std::filesystem::path>(QWidget* parent)>;

    IntegrationsSectionView(IntegrationsSection::Services services, const EngineHost& host, Workspace* workspace,
                            QWidget* parent, FolderChooser chooseFolder = {});
    ~IntegrationsSectionView() override;

    IntegrationsSection& section() { return *m_section; }
    // What showing the page does: reads the keyring and the other applications' servers.
    void load();
    // The editor sheet while it is open.
    MCPServerEditorSheet* editorSheet() const { return m_sheet; }
    JiraRowsView* jiraRows() const { return m_jiraView; }
    AsanaRows& asana() { return *m_asana; }
    NotionRows& notion() { return *m_notion; }
    NotionRowsView* notionRows() const { return m_notionView; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* linearControl(QWidget* parent);
    void syncEditor();
    // Gives the keyboard back to the control that opened the server sheet, in the page as it
    // is now; the Add menu when that control went with its server.
    void returnKeyboardFromSheet();

    std::unique_ptr<IntegrationsSection> m_section;
    std::unique_ptr<JiraRows> m_jira;
    JiraRowsView* m_jiraView;
    std::unique_ptr<AsanaRows> m_asana;
    AsanaRowsView* m_asanaView;
    std::unique_ptr<NotionRows> m_notion;
    NotionRowsView* m_notionView;
    const EngineHost& m_host;
    Keychain& m_keychain;
    FolderChooser m_chooseFolder;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QPointer<MCPServerEditorSheet> m_sheet;
    QString m_sheetOpener; // the name of the control that held the keyboard when the sheet opened
    Connection m_observation;
};

} // namespace tovrin
