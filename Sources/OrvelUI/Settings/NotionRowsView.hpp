#pragma once

#include <QPointer>
#include <QWidget>

#include "OrvelCore/Foundation/Signal.hpp"
// The rows keep their sheet in a QPointer, which needs the whole type wherever they are.
#include "OrvelUI/Settings/NotionFieldsSheetView.hpp"

class QVBoxLayout;

namespace tovrin {

class NotionRows;
class Workspace;

// The Notion entry of the integrations page: the secret row while not connected, else the
// account row and the database menu with the fields sheet.
class NotionRowsView : public QWidget {
    Q_OBJECT
public:
    NotionRowsView(NotionRows& rows, Workspace* workspace, QWidget* parent);
    ~NotionRowsView() override;

    // Opens the fields sheet for the chosen database; nothing without one.
    void openFields();
    NotionFieldsSheetView* fieldsSheet() const { return m_sheet; }

private:
    void rebuild();

    NotionRows& m_rows;
    Workspace* m_workspace;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QPointer<NotionFieldsSheetView> m_sheet;
    Connection m_observation;
};

} // namespace tovrin
