#include "OrvelUI/Settings/AsanaRowsView.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Settings/AsanaSettingsRows.hpp"
#include "OrvelCore/Settings/IntegrationTokenText.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Settings/IntegrationSettingsField.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

AsanaRowsView::AsanaRowsView(AsanaRows& rows, Workspace* workspace, QWidget* parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_workspace(workspace) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_observation = m_rows.changed.connect([this] { rebuild(); });
    rebuild();
}

AsanaRowsView::~AsanaRowsView() = default;

void AsanaRowsView::rebuild() {
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto inkButton = [](const std::string& key, QWidget* parent) {
        return new QuietButton(localizedText(key), QuietButton::Border::bordered, Theme::ink, parent);
    };
    const auto stack = [this] {
        auto* control = new QWidget(m_content);
        auto* layout = new QHBoxLayout(control);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        return std::pair{control, layout};
    };
    if (!m_rows.connected()) {
        const auto [control, layout] = stack();
        // The start of a personal access token, as Asana makes them.
        addTokenConnection(m_rows, layout, control, QStringLiteral("2/1208\u2026"), QStringLiteral("asanaKey"),
                           "Asana", std::string(TokenPages::asana), m_workspace);
        column->addWidget(new PillRow("Asana", m_rows.detail(), control, m_content));
    } else {
        auto* disconnectButton = inkButton("Disconnect", m_content);
        disconnectButton->setAccessibleName(qtText(localizedFormat("Disconnect %@", {"Asana"})));
        connect(disconnectButton, &QAbstractButton::clicked, this, [this] { m_rows.disconnect(); });
        column->addWidget(new PillRow("Asana", m_rows.detail(), disconnectButton, m_content));
        column->addWidget(new Hairline(m_content));
        auto [control, layout] = stack();
        if (m_rows.showsWorkspaceMenu()) {
            auto* workspaces = new PillMenu(PillMenu::AsWritten{qtText(m_rows.workspaceMenuTitle())},
                                            [this](QMenu& items) {
                                                for (const auto& workspace : m_rows.workspaces())
                                                    items.addAction(qtText(workspace.name),
                                                                    [this, workspace] { m_rows.chooseWorkspace(workspace); });
                                            },
                                            control);
            workspaces->nameAsChoice(localizedText("Workspace"));
            layout->addWidget(workspaces);
        }
        auto* projects = new PillMenu(PillMenu::AsWritten{qtText(m_rows.projectMenuTitle())},
                                      [this](QMenu& items) {
                                          for (const auto& project : m_rows.projects())
                                              items.addAction(qtText(project.name),
                                                              [this, project] { m_rows.chooseProject(project); });
                                      },
                                      control);
        projects->setEnabled(!m_rows.projects().empty());
        projects->nameAsChoice(localizedText("Project"));
        layout->addWidget(projects);
        auto* sections = new PillMenu(PillMenu::AsWritten{qtText(m_rows.sectionMenuTitle())},
                                      [this](QMenu& items) {
                                          items.addAction(localizedText("No Section"), [this] { m_rows.clearSection(); });
                                          for (const auto& section : m_rows.sections())
                                              items.addAction(qtText(section.name),
                                                              [this, section] { m_rows.chooseSection(section); });
                                      },
                                      control);
        sections->setEnabled(!m_rows.sections().empty());
        sections->nameAsChoice(localizedText("Section"));
        layout->addWidget(sections);
        column->addWidget(new PillRow("Creates", "Project and section", control, m_content));
    }
    m_layout->addWidget(m_content);
    m_content->show();
}

} // namespace tovrin
