#pragma once

#include <QLayout>

#include <vector>

#include "OrvelCore/Recordings/FlowLine.hpp"

namespace tovrin {

// A layout that flows its widgets like words: side by side, wrapping onto lines 3 points apart.
class FlowLineLayout final : public QLayout {
public:
    explicit FlowLineLayout(QWidget* parent = nullptr, double spacing = 6);
    ~FlowLineLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<FlowLine::Measure> measures() const;

    FlowLine m_flow;
    std::vector<QLayoutItem*> m_items;
};

} // namespace tovrin
