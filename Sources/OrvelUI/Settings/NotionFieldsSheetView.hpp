#pragma once

#include <QDialog>
#include <memory>

#include "OrvelCore/Settings/NotionFieldsSheet.hpp"

class QVBoxLayout;

namespace tovrin {

class PrimaryButton;

// The modal sheet, 440 × 320, that chooses which property of the Notion database gets the
// task's title, description, status and link.
class NotionFieldsSheetView : public QDialog {
    Q_OBJECT
public:
    NotionFieldsSheetView(NotionClient::Database database, NotionSettings settings,
                          std::function<void(const NotionSettings&)> save, QWidget* parent);
    NotionFieldsSheet& sheet() { return *m_sheet; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    std::unique_ptr<NotionFieldsSheet> m_sheet;
    QVBoxLayout* m_rows;
    QWidget* m_content = nullptr;
    PrimaryButton* m_save;
};

} // namespace tovrin
