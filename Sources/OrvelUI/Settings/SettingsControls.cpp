#include "OrvelUI/Settings/SettingsControls.hpp"

#include <QVBoxLayout>

#include "OrvelUI/Theme/RowGroupCard.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"

namespace tovrin {

SettingsGroup::SettingsGroup(const std::string& title, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(8);
    if (!title.empty())
        column->addWidget(new ThemeText(localizedText(title), Theme::captionStrong, Theme::secondaryInk, this));
    m_card = new RowGroupCard(this);
    column->addWidget(m_card);
}

void SettingsGroup::addRow(QWidget* row) {
    m_card->addRow(row);
    ++m_rows;
}

} // namespace tovrin
