#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tovrin {

// The free plan's mark: "Free plan" in a capsule with an "Upgrade" button that runs `upgrade`.
class PlanPill final : public QWidget {
public:
    PlanPill(std::function<void()> upgrade, QWidget* parent);
    QAbstractButton* upgradeButton() const { return m_upgrade; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* m_upgrade;
};

} // namespace tovrin
