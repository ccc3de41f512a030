#include "Platform/Linux/QtTrash.hpp"

#include <QFile>
#include <QFileInfo>
#include <QString>

namespace tovrin {

std::optional<std::string> QtTrash::moveToTrash(const std::filesystem::path& item) {
    const QString path = QString::fromStdString(item.string());
    // A link is trashed as the link, never as what it points to; a missing item is an error.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) return "nothing at " + item.string();
    QFile file(path);
    if (file.moveToTrash()) return std::nullopt;
    const std::string reason = file.errorString().toStdString();
    return reason.empty() ? "could not move " + item.string() + " to the trash" : reason;
}

} // namespace tovrin
