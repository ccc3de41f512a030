#include "OrvelUI/App/QtAlertPresenter.hpp"

#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace tovrin {

std::size_t QtAlertPresenter::present(const Alert& alert) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(alert.title));
    box.setText(QString::fromStdString(alert.title));
    box.setInformativeText(QString::fromStdString(alert.text));
    box.setIcon(QMessageBox::Warning);
    std::vector<QPushButton*> buttons;
    const std::vector<std::string> titles = alert.buttons.empty() ? std::vector<std::string>{"OK"} : alert.buttons;
    for (std::size_t index = 0; index < titles.size(); ++index) {
        // The first button accepts; the last of several is the one Escape chooses.
        const auto role = index == 0                   ? QMessageBox::AcceptRole
                          : index + 1 == titles.size() ? QMessageBox::RejectRole
                                                       : QMessageBox::ActionRole;
        buttons.push_back(box.addButton(QString::fromStdString(titles[index]), role));
    }
    box.setDefaultButton(buttons.front());
    if (titles.size() > 1) box.setEscapeButton(buttons.back());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.raise();
    box.activateWindow();
    box.exec();
    for (std::size_t index = 0; index < buttons.size(); ++index)
        if (box.clickedButton() == buttons[index]) return index;
    return titles.size() - 1;
}

} // namespace tovrin
