#include "OrvelUI/Settings/IntegrationsSectionView.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelCore/Settings/AsanaSettingsRows.hpp"
#include "OrvelCore/Settings/JiraSettingsRows.hpp"
#include "OrvelCore/Settings/NotionSettingsRows.hpp"
#include "OrvelUI/Settings/AsanaRowsView.hpp"
#include "OrvelUI/Settings/IntegrationSettingsField.hpp"
#include "OrvelUI/Settings/JiraConnectSheetView.hpp"
#include "OrvelUI/Settings/MCPServerEditorSheet.hpp"
#include "OrvelUI/Settings/NotionRowsView.hpp"
#include "OrvelUI/Settings/SettingsControls.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelUI/Theme/ThemePalette.hpp"

namespace tovrin {
namespace {

// The window's titled card of rows; a connected service's rows share one cell.
SettingsGroup* RowsGroup(const std::string& title, const std::vector<QWidget*>& rows, QWidget* parent) {
    auto* group = new SettingsGroup(title, parent);
    for (QWidget* row : rows) group->addRow(row);
    return group;
}

QuietButton* inkButton(const std::string& key, QWidget* parent) {
    return new QuietButton(localizedText(key), QuietButton::Border::bordered, Theme::ink, parent);
}

QWidget* controlStack(QWidget* parent, QHBoxLayout*& layout) {
    auto* control = new QWidget(parent);
    layout = new QHBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return control;
}

std::optional<std::filesystem::path> askForFolder(QWidget* parent) {
    QFileDialog dialog(parent ? parent->window() : nullptr);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, localizedText("Choose"));
    dialog.setWindowModality(Qt::NonModal);
    wearTheme(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

} // namespace

IntegrationsSectionView::IntegrationsSectionView(IntegrationsSection::Services services, const EngineHost& host,
                                                 Workspace* workspace, QWidget* parent, FolderChooser chooseFolder)
    : QWidget(parent)
    , m_host(host)
    , m_keychain(services.keychain)
    , m_chooseFolder(chooseFolder ? std::move(chooseFolder) : FolderChooser(askForFolder)) {
    m_jira = std::make_unique<JiraRows>(services.store, services.keychain, services.mainQueue,
                                        services.previewLinear.has_value());
    // The rows keep their own state and sheet across the page's rebuilds.
    m_jiraView = new JiraRowsView(*m_jira, services.mainQueue, workspace, this);
    m_asana = std::make_unique<AsanaRows>(services.store, services.keychain, services.mainQueue,
                                          services.previewLinear.has_value());
    m_asanaView = new AsanaRowsView(*m_asana, workspace, this);
    m_notion = std::make_unique<NotionRows>(services.store, services.keychain, services.mainQueue,
                                            services.previewLinear.has_value());
    m_notionView = new NotionRowsView(*m_notion, workspace, this);
    m_section = std::make_unique<IntegrationsSection>(std::move(services));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_observation = m_section->changed.connect([this] {
        // The control that opens a sheet is noted before the page is built anew under it.
        if (QWidget* focus = QApplication::focusWidget(); !m_sheet && focus && m_content && m_content->isAncestorOf(focus))
            m_sheetOpener = focus->accessibleName();
        rebuild();
        syncEditor();
    });
    rebuild();
}

IntegrationsSectionView::~IntegrationsSectionView() {
    if (m_sheet) delete m_sheet.data();
    delete m_jiraView; // before the rows it shows
    delete m_asanaView;
    delete m_notionView;
}

void IntegrationsSectionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void IntegrationsSectionView::load() {
    m_section->load();
    m_jira->refresh();
    m_asana->refresh();
    m_notion->refresh();
}

QWidget* IntegrationsSectionView::linearControl(QWidget* parent) {
    IntegrationsSection& page = *m_section;
    QHBoxLayout* layout = nullptr;
    auto* control = controlStack(parent, layout);
    if (!page.connected()) {
        auto* field = SettingsField::secure(qtText(page.key()), localizedText("lin_api_\u2026"), 170, control);
        field->setObjectName("linearKey");
        auto* connectButton = inkButton(page.connectTitle(), control);
        connectButton->setEnabled(page.canConnect());
        nameTokenControls(*field, *connectButton, "Linear", page.connectTitle() != localized("Connect"));
        connect(field, &QLineEdit::textEdited, connectButton, [this, connectButton](const QString& text) {
            m_section->setKey(text.toStdString());
            connectButton->setEnabled(m_section->canConnect());
        });
        connect(field, &QLineEdit::returnPressed, this, [this] { m_section->connect(); });
        connect(connectButton, &QAbstractButton::clicked, this, [this] { m_section->connect(); });
        layout->addWidget(field);
        layout->addWidget(connectButton);
        return control;
    }
    auto* menu = new PillMenu(PillMenu::AsWritten{qtText(page.teamMenuTitle())},
                              [this](QMenu& items) {
                                  for (const auto& team : m_section->teams()) {
                                      items.addAction(qtText(team.name), [this, team] { m_section->chooseTeam(team); });
                                  }
                              },
                              control);
    menu->setEnabled(page.teamMenuEnabled());
    menu->nameAsChoice(localizedText("Team"));
    auto* disconnectButton = inkButton("Disconnect", control);
    disconnectButton->setAccessibleName(qtText(localizedFormat("Disconnect %@", {"Linear"})));
    connect(disconnectButton, &QAbstractButton::clicked, this, [this] { m_section->disconnect(); });
    layout->addWidget(menu);
    layout->addWidget(disconnectButton);
    return control;
}

void IntegrationsSectionView::rebuild() {
    IntegrationsSection& page = *m_section;
    // The old content may be running the click that changed the page: it goes once that ends.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0); // each group keeps its own space above

    column->addWidget(RowsGroup(
        "Task systems", {new PillRow("Linear", page.linearDetail(), linearControl(m_content), m_content)}, m_content));
    column->addWidget(RowsGroup("", {m_jiraView}, m_content));
    m_jiraView->show();
    column->addWidget(RowsGroup("", {m_asanaView}, m_content));
    m_asanaView->show();
    column->addWidget(RowsGroup("", {m_notionView}, m_content));
    m_notionView->show();

    std::vector<QWidget*> servers;
    for (const auto& row : page.serverRows()) {
        auto* edit = inkButton("Edit\u2026", m_content);
        edit->setAccessibleName(qtText(localizedFormat("Edit %@…", {row.label})));
        connect(edit, &QAbstractButton::clicked, this, [this, id = row.id] { m_section->editServer(id); });
        servers.push_back(new PillRow(row.label, row.detail, edit, m_content));
    }
    auto* add = new PillMenu("Add",
                             [this](QMenu& items) {
                                 items.addAction(localizedText("New Server\u2026"), [this] { m_section->newServer(); });
                                 const auto found = m_section->found();
                                 if (found.empty()) return;
                                 items.addSection(localizedText("From your apps"));
                                 for (const auto& candidate : found) {
                                     const QString title = qtText(localizedFormat(
                                         "%@ \u00b7 %@", {candidate.config.name, candidate.app}));
                                     items.addAction(title, [this, candidate] { m_section->importServer(candidate); });
                                 }
                             },
                             m_content, PillMenu::Purpose::offersActions);
    // Its title is a bare verb: a screen reader hears what it adds.
    add->setAccessibleName(localizedText("Add an MCP Server"));
    std::optional<std::string> addDetail = "Any MCP server with a tool that creates tasks";
    if (page.serverMessage()) addDetail = *page.serverMessage();
    servers.push_back(new PillRow(page.addRowLabel(), addDetail, add, m_content));
    column->addWidget(RowsGroup("MCP servers", servers, m_content));

    QHBoxLayout* folderLayout = nullptr;
    auto* folderControl = controlStack(m_content, folderLayout);
    const std::string folder = page.agentFolder();
    if (!folder.empty()) {
        const std::filesystem::path path(folder);
        const std::string last = path.filename().empty() ? path.parent_path().filename().string() : path.filename().string();
        auto* name = new ThemeText(qtText(last), Theme::caption, Theme::secondaryInk, folderControl, Qt::PlainText);
        name->setText(name->fontMetrics().elidedText(name->text(), Qt::ElideMiddle, 220));
        name->setToolTip(qtText(folder));
        name->setObjectName("agentFolder");
        folderLayout->addWidget(name);
    }
    auto* choose = inkButton("Choose\u2026", folderControl);
    choose->setAccessibleName(localizedText("Choose the Agents’ Folder…"));
    connect(choose, &QAbstractButton::clicked, this, [this] {
        if (auto chosen = m_chooseFolder(this)) m_section->chooseFolder(*chosen);
    });
    folderLayout->addWidget(choose);
    column->addWidget(RowsGroup(
        "Agents", {new PillRow("Folder", "Where Claude Code and Codex open from a recording", folderControl, m_content)},
        m_content));
    column->addStretch(1);
    m_layout->addWidget(m_content);
    m_content->show();
}

void IntegrationsSectionView::syncEditor() {
    const auto& editing = m_section->editing();
    if (!editing) {
        if (m_sheet) m_sheet->close();
        return;
    }
    if (m_sheet && m_sheet->editingID() == editing->id()) return;
    if (m_sheet) m_sheet->close();
    m_sheet = new MCPServerEditorSheet(
        *editing, m_keychain, m_host,
        MCPServerEditor::Callbacks{
            [this](const MCPServerConfig& config, const std::map<std::string, std::string>& headers,
                   const std::set<std::string>& kept) { m_section->saveServer(config, headers, kept); },
            [this](const MCPServerConfig& config) { m_section->removeServer(config); }, nullptr},
        this);
    connect(m_sheet.data(), &QDialog::finished, this, [this] {
        if (m_sheet) m_sheet->deleteLater();
        m_sheet = nullptr;
        const QString opener = m_sheetOpener;
        if (m_section->editing()) m_section->closeEditor();
        m_sheetOpener = opener;
        returnKeyboardFromSheet();
        // Once the window that held the sheet is active again, which puts back its own focus.
        QTimer::singleShot(0, this, [this] { returnKeyboardFromSheet(); });
    });
    m_sheet->open();
}

void IntegrationsSectionView::returnKeyboardFromSheet() {
    if (m_sheet || !m_content || !window()->isVisible()) return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != window()) return; // the person has gone to another window
    QWidget* back = nullptr;
    for (const QString& name : {m_sheetOpener, localizedText("Add an MCP Server")})
        for (auto* control : m_content->findChildren<QAbstractButton*>())
            if (!back && !name.isEmpty() && control->accessibleName() == name && control->isVisibleTo(window()) &&
                control->isEnabled())
                back = control;
    if (back && back != focus) back->setFocus(Qt::OtherFocusReason);
}

} // namespace tovrin
