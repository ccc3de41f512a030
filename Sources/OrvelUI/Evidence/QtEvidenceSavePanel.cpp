#include "OrvelUI/Evidence/QtEvidenceSavePanel.hpp"

#include <QDir>
#include <QFileDialog>

namespace tovrin {

void QtEvidenceSavePanel::choose(const std::string& suggestedName, std::function<void(std::filesystem::path)> chosen) {
    auto* dialog = new QFileDialog(nullptr, QString(), QDir::home().filePath(QString::fromStdString(suggestedName)));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& file) {
        if (!file.isEmpty() && chosen) chosen(std::filesystem::path(file.toStdString()));
    });
    dialog->open();
}

} // namespace tovrin
