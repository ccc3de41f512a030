#include "OrvelUI/App/QtAlertPresenter.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePalette.hpp"

namespace tovrin {

std::size_t QtAlertPresenter::present(const Alert& alert) {
    return answer(alert).button;
}

AlertAnswer QtAlertPresenter::answer(const Alert& alert) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(alert.title));
    box.setText(QString::fromStdString(alert.title));
    box.setInformativeText(QString::fromStdString(alert.text));
    std::vector<QAbstractButton*> buttons;
    for (std::size_t index = 0; index < alert.buttons.size(); ++index) {
        // The roles only place the buttons; which one was chosen is read from the button itself.
        const auto role = index == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        auto* button = box.addButton(QString::fromStdString(alert.buttons[index]), role);
        buttons.push_back(button);
        if (index == 0) box.setDefaultButton(button);
    }
    if (alert.buttons.size() > 1) box.setEscapeButton(buttons.back());
    QCheckBox* suppression = nullptr;
    if (alert.suppression) {
        // The theme's box, whose edge shows on the dark page as the desktop style's does not.
        suppression = new ThemeCheckBox(QString::fromStdString(*alert.suppression), &box);
        box.setCheckBox(suppression);
    }
    wearAlertTheme(box, alert.style == Alert::Style::critical);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();

    AlertAnswer answer{alert.buttons.size(), suppression && suppression->isChecked()};
    for (std::size_t index = 0; index < buttons.size(); ++index)
        if (box.clickedButton() == buttons[index]) answer.button = index;
    return answer;
}

} // namespace tovrin
