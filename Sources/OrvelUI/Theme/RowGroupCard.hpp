#pragma once

#include <QWidget>

class QVBoxLayout;

namespace tovrin {

// The card of a settings page: rows of at least 56 points with 16 points of padding at the
// sides, one hairline between two rows inset 16 points from the left, in a rounded surface
// with a hairline border that follows the appearance.
class RowGroupCard : public QWidget {
public:
    explicit RowGroupCard(QWidget* parent);

    // Appends a row; the card takes it over.
    void addRow(QWidget* row);
    int rowCount() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    int m_rows = 0;
};

} // namespace tovrin
