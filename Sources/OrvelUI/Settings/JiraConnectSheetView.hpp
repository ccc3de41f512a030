#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "OrvelCore/Settings/JiraSettingsRows.hpp"

class QVBoxLayout;

namespace tovrin {

class Workspace;
class PrimaryButton;

// The modal sheet that connects Jira: site, e-mail and API token, checked before they are kept.
class JiraConnectSheetView : public QDialog {
    Q_OBJECT
public:
    JiraConnectSheetView(JiraRows& rows, MainQueue& mainQueue, Workspace* workspace, QWidget* parent);
    JiraConnectSheet& sheet() { return *m_sheet; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void update();

    std::unique_ptr<JiraConnectSheet> m_sheet;
    PrimaryButton* m_connect;
    QWidget* m_status;
    Connection m_observation;
};

// The Jira entry of the integrations page: one row when not connected, else the account row
// and the project and issue-type menus.
class JiraRowsView : public QWidget {
    Q_OBJECT
public:
    JiraRowsView(JiraRows& rows, MainQueue& mainQueue, Workspace* workspace, QWidget* parent);
    ~JiraRowsView() override;
    JiraConnectSheetView* connectSheet() const { return m_sheet; }

private:
    void rebuild();

    JiraRows& m_rows;
    MainQueue& m_mainQueue;
    Workspace* m_workspace;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QPointer<JiraConnectSheetView> m_sheet;
    Connection m_observation;
};

} // namespace tovrin
