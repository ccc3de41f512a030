#include "OrvelUI/Account/PlanPill.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

PlanPill::PlanPill(std::function<void()> upgrade, QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(8);
    row->addWidget(new ThemeText(qtText(localized("Free plan")), {12, FontStyle::Weight::medium}, Theme::secondaryInk,
                                 this, Qt::PlainText));
    row->addStretch(1);
    m_upgrade = new QuietButton(qtText(localized("Upgrade")), QuietButton::Border::bordered, Theme::ink, this);
    m_upgrade->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_upgrade);
    connect(m_upgrade, &QAbstractButton::clicked, this, [upgrade = std::move(upgrade)] {
        if (upgrade) upgrade();
    });
    connect(&ThemeEnvironment::current(), &ThemeEnvironment::changed, this, qOverload<>(&QWidget::update));
}

void PlanPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    painter.fillPath(capsulePath(capsule), themeColor(Theme::surface));
    strokeInside(painter, capsule, 1, themeColor(Theme::border), Outline::capsule);
}

} // namespace tovrin
