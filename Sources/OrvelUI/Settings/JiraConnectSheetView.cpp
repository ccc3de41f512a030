#include "OrvelUI/Settings/JiraConnectSheetView.hpp"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Settings/IntegrationTokenText.hpp"
#include "OrvelCore/Theme/Theme.hpp"
#include "OrvelUI/Settings/IntegrationSettingsField.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

JiraConnectSheetView::JiraConnectSheetView(JiraRows& rows, MainQueue& mainQueue, Workspace* workspace,
                                           QWidget* parent)
    : QDialog(parent) {
    const auto stored = rows.storedSettings();
    m_sheet = std::make_unique<JiraConnectSheet>(
        stored.site, stored.email, mainQueue,
        [&rows](const std::string& site, const std::string& email, const std::string& token,
                std::vector<JiraClient::Project> projects) { rows.didConnect(site, email, token, std::move(projects)); },
        [this] { done(1); });
    setModal(true);
    setFixedSize(520, 300);
    setWindowTitle(localizedText("Connect Jira"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addWidget(new ThemeText(localizedText("Connect Jira"), Theme::sectionTitle, Theme::ink, this));
    column->addWidget(new ThemeText(localizedText("Tovrin creates issues as you. The token stays in your keyring."),
                                    Theme::caption, Theme::secondaryInk, this));
    const auto fieldRow = [&](const std::string& label, QWidget* field, QWidget* after = nullptr) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(formLabel(label, this, 84));
        // The label beside the field is drawn apart from it: a screen reader hears the field by it.
        field->setAccessibleName(localizedText(label));
        auto* fields = new QHBoxLayout;
        fields->setSpacing(8);
        fields->addWidget(field, 1);
        if (after) fields->addWidget(after);
        row->addLayout(fields, 1);
        column->addLayout(row);
    };
    auto* site = new SettingsField(qtText(m_sheet->site), "acme-corp.atlassian.net", std::nullopt, this);
    site->setObjectName("site");
    connect(site, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_sheet->site = text.toStdString();
        update();
    });
    fieldRow("Site", site);
    auto* email = new SettingsField(qtText(m_sheet->email), "you@acme-corp.com", std::nullopt, this);
    email->setObjectName("email");
    connect(email, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_sheet->email = text.toStdString();
        update();
    });
    fieldRow("Email", email);
    auto* token = SettingsField::secure({}, {}, std::nullopt, this);
    token->setObjectName("token");
    connect(token, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_sheet->token = text.toStdString();
        update();
    });
    connect(token, &QLineEdit::returnPressed, this, [this] { m_sheet->connect(); });
    fieldRow("API token", token, new TokenLink(std::string(TokenPages::jira), "Jira", workspace, this));

    auto* status = new ThemeText({}, Theme::caption, Theme::secondaryInk, this, Qt::PlainText);
    status->setWordWrap(true);
    status->setContentsMargins(96, 0, 0, 0);
    status->setObjectName("status");
    m_status = status;
    column->addWidget(status);
    column->addStretch(1);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    bar->addStretch(1);
    auto* cancel = new QuietButton(localizedText("Cancel"), QuietButton::Border::bordered, Theme::ink, this);
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(0); });
    bar->addWidget(cancel);
    m_connect = new PrimaryButton(localizedText("Connect"), this);
    connect(m_connect, &QAbstractButton::clicked, this, [this] { m_sheet->connect(); });
    bar->addWidget(m_connect);
    column->addLayout(bar);

    m_observation = m_sheet->changed.connect([this] { update(); });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, [this] { QWidget::update(); });
    update();
}

void JiraConnectSheetView::update() {
    m_connect->setText(qtText(m_sheet->connectTitle()));
    m_connect->setEnabled(m_sheet->canConnect());
    auto* status = static_cast<QLabel*>(m_status);
    status->setText(qtText(m_sheet->status().value_or("")));
    status->setVisible(m_sheet->status().has_value());
}

void JiraConnectSheetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(Theme::page));
}

JiraRowsView::JiraRowsView(JiraRows& rows, MainQueue& mainQueue, Workspace* workspace, QWidget* parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_mainQueue(mainQueue)
    , m_workspace(workspace) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_observation = m_rows.changed.connect([this] { rebuild(); });
    rebuild();
}

JiraRowsView::~JiraRowsView() {
    if (m_sheet) delete m_sheet.data();
}

void JiraRowsView::rebuild() {
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    const auto inkButton = [this](const char* key) {
        return new QuietButton(localizedText(key), QuietButton::Border::bordered, Theme::ink, m_content);
    };
    if (!m_rows.connected()) {
        auto* connectButton = inkButton("Connect\u2026");
        connectButton->setAccessibleName(qtText(localizedFormat("Connect %@…", {"Jira"})));
        connect(connectButton, &QAbstractButton::clicked, this, [this] { m_rows.setConnecting(true); });
        column->addWidget(new PillRow("Jira", m_rows.detail(), connectButton, m_content));
    } else {
        auto* disconnectButton = inkButton("Disconnect");
        disconnectButton->setAccessibleName(qtText(localizedFormat("Disconnect %@", {"Jira"})));
        connect(disconnectButton, &QAbstractButton::clicked, this, [this] { m_rows.disconnect(); });
        column->addWidget(new PillRow("Jira", m_rows.detail(), disconnectButton, m_content));
        column->addWidget(new Hairline(m_content));
        auto* menus = new QWidget(m_content);
        auto* layout = new QHBoxLayout(menus);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* projects = new PillMenu(PillMenu::AsWritten{qtText(m_rows.projectMenuTitle())},
                                      [this](QMenu& items) {
                                          for (const auto& project : m_rows.projects())
                                              items.addAction(qtText(localizedFormat("%@ \u00b7 %@", {project.key, project.name})),
                                                              [this, project] { m_rows.chooseProject(project); });
                                      },
                                      menus);
        projects->setEnabled(!m_rows.projects().empty());
        projects->nameAsChoice(localizedText("Project"));
        auto* types = new PillMenu(PillMenu::AsWritten{qtText(m_rows.typeMenuTitle())},
                                   [this](QMenu& items) {
                                       for (const auto& type : m_rows.types())
                                           items.addAction(qtText(type.name), [this, type] { m_rows.chooseIssueType(type); });
                                   },
                                   menus);
        types->setEnabled(!m_rows.types().empty());
        types->nameAsChoice(localizedText("Issue type"));
        layout->addWidget(projects);
        layout->addWidget(types);
        column->addWidget(new PillRow("Creates", "Project and issue type", menus, m_content));
    }
    m_layout->addWidget(m_content);
    m_content->show();

    if (m_rows.connecting() && !m_sheet) {
        m_sheet = new JiraConnectSheetView(m_rows, m_mainQueue, m_workspace, this);
        connect(m_sheet.data(), &QDialog::finished, this, [this] {
            if (m_sheet) m_sheet->deleteLater();
            m_sheet = nullptr;
            if (m_rows.connecting()) m_rows.setConnecting(false);
        });
        m_sheet->open();
    } else if (!m_rows.connecting() && m_sheet) {
        m_sheet->close();
    }
}

} // namespace tovrin
