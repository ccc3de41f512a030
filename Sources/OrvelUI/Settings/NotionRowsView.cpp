#include "OrvelUI/Settings/NotionRowsView.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Settings/IntegrationTokenText.hpp"
#include "OrvelCore/Settings/NotionSettingsRows.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Settings/IntegrationSettingsField.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

NotionRowsView::NotionRowsView(NotionRows& rows, Workspace* workspace, QWidget* parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_workspace(workspace) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_observation = m_rows.changed.connect([this] { rebuild(); });
    rebuild();
}

NotionRowsView::~NotionRowsView() {
    if (m_sheet) delete m_sheet.data();
}

void NotionRowsView::openFields() {
    const auto database = m_rows.selectedDatabase();
    if (!database || m_sheet) return;
    m_sheet = new NotionFieldsSheetView(*database, m_rows.storedNotion(),
                                        [rows = &m_rows](const NotionSettings& settings) { rows->saveFields(settings); },
                                        this);
    connect(m_sheet.data(), &QDialog::finished, this, [this] {
        if (m_sheet) m_sheet->deleteLater();
        m_sheet = nullptr;
    });
    m_sheet->open();
}

void NotionRowsView::rebuild() {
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
    auto* control = new QWidget(m_content);
    auto* layout = new QHBoxLayout(control);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (!m_rows.connected()) {
        // Notion's internal integration secrets begin so.
        addTokenConnection(m_rows, layout, control, QStringLiteral("ntn_\u2026"), QStringLiteral("notionKey"),
                           "Notion", std::string(TokenPages::notion), m_workspace);
        column->addWidget(new PillRow("Notion", m_rows.detail(), control, m_content));
    } else {
        auto* disconnectButton = inkButton("Disconnect", m_content);
        disconnectButton->setAccessibleName(qtText(localizedFormat("Disconnect %@", {"Notion"})));
        connect(disconnectButton, &QAbstractButton::clicked, this, [this] { m_rows.disconnect(); });
        column->addWidget(new PillRow("Notion", m_rows.detail(), disconnectButton, m_content));
        column->addWidget(new Hairline(m_content));
        auto* databases = new PillMenu(PillMenu::AsWritten{qtText(m_rows.databaseMenuTitle())},
                                       [this](QMenu& items) {
                                           for (const auto& database : m_rows.databases())
                                               items.addAction(qtText(database.name),
                                                               [this, database] { m_rows.choose(database); });
                                           items.addSeparator();
                                           items.addAction(localizedText("Look Again"), [this] { m_rows.lookAgain(); });
                                       },
                                       control);
        databases->nameAsChoice(localizedText("Database"));
        layout->addWidget(databases);
        auto* fields = inkButton("Fields\u2026", control);
        fields->setEnabled(m_rows.selectedDatabase().has_value());
        connect(fields, &QAbstractButton::clicked, this, [this] { openFields(); });
        layout->addWidget(fields);
        column->addWidget(new PillRow("Creates", m_rows.createsDetail(), control, m_content));
    }
    m_layout->addWidget(m_content);
    m_content->show();
}

} // namespace tovrin
