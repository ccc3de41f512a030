#pragma once

#include <QWidget>

#include "OrvelCore/Foundation/Signal.hpp"

class QVBoxLayout;

namespace tovrin {

class AsanaRows;
class Workspace;

// The Asana entry of the integrations page: the token row while not connected, else the
// account row and the workspace, project and section menus.
class AsanaRowsView : public QWidget {
    Q_OBJECT
public:
    AsanaRowsView(AsanaRows& rows, Workspace* workspace, QWidget* parent);
    ~AsanaRowsView() override;

private:
    void rebuild();

    AsanaRows& m_rows;
    Workspace* m_workspace;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    Connection m_observation;
};

} // namespace tovrin
