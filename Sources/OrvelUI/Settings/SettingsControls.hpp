#pragma once

#include <QWidget>

#include <string>

namespace tovrin {

class RowGroupCard;

// A titled card of rows, as every settings page groups its controls: the title (an English
// key; empty: no heading) over a rounded card whose rows are at least 56 high, with a
// hairline between them inset from the leading edge. 24 above, which spaces the groups.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    SettingsGroup(const std::string& title, QWidget* parent);

    // Appends a row; the group takes it over.
    void addRow(QWidget* row);
    int rowCount() const { return m_rows; }

private:
    RowGroupCard* m_card;
    int m_rows = 0;
};

} // namespace tovrin
