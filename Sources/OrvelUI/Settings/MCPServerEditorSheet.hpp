#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "OrvelCore/Settings/MCPServerEditor.hpp"

class QScrollArea;
class QPushButton;

namespace tovrin {

class PrimaryButton;

// The modal sheet of the MCP server editor, 600 × 560 on the page colour: the connection
// fields, header and environment rows, the connect row and the tools with their field
// mapping, then Remove, Cancel and Save.
class MCPServerEditorSheet : public QDialog {
    Q_OBJECT
public:
    MCPServerEditorSheet(MCPEditing editing, Keychain& keychain, const EngineHost& host,
                         MCPServerEditor::Callbacks callbacks, QWidget* parent);
    ~MCPServerEditorSheet() override;

    MCPServerEditor& editor() { return *m_editor; }
    const std::string& editingID() const { return m_editor->editing().id(); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void updateButtons();
    void addHeader();
    QWidget* buildForm();
    QWidget* toolSection(MCPServerEditor::Section section, QWidget* parent);
    // The header rows as the form shows them: a name with its read and copy buttons.
    using HeaderShape = std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>>;
    HeaderShape headerShape() const;

    std::unique_ptr<MCPServerEditor> m_editor;
    QScrollArea* m_scroll;
    QWidget* m_form = nullptr;
    PrimaryButton* m_save = nullptr;
    QWidget* m_addHeader = nullptr;
    HeaderShape m_shownHeaders;   // what the form was built with
    bool m_focusAddedHeader = false; // the next rebuild puts the focus on the header just added
    bool m_keyboardOnConnect = false; // while the form is built: the connect button holds the keyboard
    bool m_appeared = false;
    Connection m_observation;
};

} // namespace tovrin
