#include "Platform/Linux/QtWorkspace.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "OrvelCore/Processing/MeetingApp.hpp"

namespace tovrin {

bool QtWorkspace::openURL(const std::string& url) {
    const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    if (!link.isValid() || link.scheme().isEmpty()) return false;
    return QDesktopServices::openUrl(link);
}

void QtWorkspace::reveal(const std::filesystem::path& file) {
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString();
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{uri} << QString();
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
    const auto folder = std::filesystem::is_directory(file) ? file : file.parent_path();
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

bool QtWorkspace::isInstalled(const std::string& application) {
    for (const auto& identity : MeetingApp::identities(application)) {
        const QString name = QString::fromStdString(identity);
        if (!QStandardPaths::locate(QStandardPaths::ApplicationsLocation, name + QStringLiteral(".desktop")).isEmpty())
            return true;
        if (!identity.empty() && identity.find('.') == std::string::npos &&
            !QStandardPaths::findExecutable(name).isEmpty())
            return true;
    }
    return false;
}

void QtWorkspace::copyText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void QtWorkspace::copyFile(const std::filesystem::path& file) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    auto* data = new QMimeData; // the clipboard takes it
    data->setUrls({url});
    data->setData(QStringLiteral("x-special/gnome-copied-files"), QByteArray("copy\n") + url.toEncoded());
    data->setText(QString::fromStdString(file.string()));
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace tovrin
