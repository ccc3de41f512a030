#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Notes/NoteTemplate.hpp"
#include "OrvelUI/Settings/SettingsControls.hpp"

class QPlainTextEdit;

namespace tovrin {

class EngineStatusModel;
class QuietButton;
class SettingsStore;
class Workspace;
struct EngineHost;

// The sheet that edits one template's instructions. It stores nothing itself: Save hands
// over the trimmed text, Cancel (or Escape, or closing it) loses the edits.
class TemplateEditorSheet : public QDialog {
    Q_OBJECT
public:
    TemplateEditorSheet(const std::string& name, const std::string& text, const std::string& original,
                        std::function<void(const std::string& text)> save, QWidget* parent);

    QPlainTextEdit* editor() const { return m_text; }
    QuietButton* resetButton() const { return m_reset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateReset();

    std::string m_original;
    QPlainTextEdit* m_text = nullptr;
    QuietButton* m_reset = nullptr;
};

// The "Note templates" group: the template new notes follow, and a row per template that
// opens its editor.
class NoteTemplateGroupView : public SettingsGroup {
    Q_OBJECT
public:
    NoteTemplateGroupView(SettingsStore& store, QWidget* parent);
    ~NoteTemplateGroupView() override;

    void edit(NoteTemplate::ID id);
    TemplateEditorSheet* sheet() const { return m_sheet; }

private:
    SettingsStore& m_store;
    QPointer<TemplateEditorSheet> m_sheet;
};

// The "Claude Code" and "Codex" groups: each tool's state, its install or sign-in, and its
// model for summaries and Ask.
class EngineGroupsView : public QWidget {
    Q_OBJECT
public:
    // `workspace` opens the setup pages; `host` runs the sign-in. Either may be none.
    EngineGroupsView(SettingsStore& store, EngineStatusModel& model, Workspace* workspace, const EngineHost* host,
                     QWidget* parent);
    ~EngineGroupsView() override;

private:
    void rebuild();

    SettingsStore& m_store;
    EngineStatusModel& m_model;
    Workspace* m_workspace;
    const EngineHost* m_host;
    QWidget* m_content = nullptr;
    Connection m_modelChanges;
};

} // namespace tovrin
