#include "Platform/Linux/QtWorkspace.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"

namespace tovrin {

// Every desktop entry of the XDG applications folders by its desktop-file id (the path below
// the folder with "/" turned into "-", without ".desktop"); an id found in an earlier folder
// hides the same id further on, as the freedesktop lookup does. The index is made again when
// the modification time of any folder it read (or of a folder that did not exist) changes, so
// an application installed while the program runs is found on the next look-up.
class QtWorkspace::DesktopEntries {
public:
    std::optional<std::filesystem::path> find(const std::string& id) {
        refreshIfChanged();
        if (const auto exact = m_byID.find(id); exact != m_byID.end()) return exact->second;
        if (const auto folded = m_byFoldedID.find(foldedText(id)); folded != m_byFoldedID.end()) return folded->second;
        return std::nullopt;
    }

private:
    using Stamp = std::optional<std::filesystem::file_time_type>;

    static std::string foldedText(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    static Stamp stampOf(const std::filesystem::path& folder) {
        std::error_code error;
        const auto time = std::filesystem::last_write_time(folder, error);
        if (error) return std::nullopt;
        return time;
    }

    void refreshIfChanged() {
        std::vector<std::filesystem::path> roots;
        for (const QString& location : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
            roots.emplace_back(location.toStdString());
        bool changed = !m_built || roots != m_roots;
        for (std::size_t i = 0; !changed && i < m_folders.size(); ++i)
            changed = stampOf(m_folders[i].first) != m_folders[i].second;
        if (changed) rebuild(std::move(roots));
    }

    void rebuild(std::vector<std::filesystem::path> roots) {
        m_roots = std::move(roots);
        m_folders.clear();
        m_byID.clear();
        m_byFoldedID.clear();
        for (const auto& root : m_roots) {
            m_folders.emplace_back(root, stampOf(root));
            std::error_code error;
            if (!std::filesystem::is_directory(root, error)) continue;
            std::filesystem::recursive_directory_iterator walk(
                root, std::filesystem::directory_options::skip_permission_denied, error);
            for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
                const auto& entry = *walk;
                if (entry.is_directory(error)) {
                    m_folders.emplace_back(entry.path(), stampOf(entry.path()));
                    continue;
                }
                if (entry.path().extension() != ".desktop") continue;
                auto relative = entry.path().lexically_relative(root);
                relative.replace_extension();
                std::string id = relative.generic_string();
                std::replace(id.begin(), id.end(), '/', '-');
                m_byID.emplace(id, entry.path());
                m_byFoldedID.emplace(foldedText(id), entry.path());
            }
        }
        m_built = true;
    }

    bool m_built = false;
    std::vector<std::filesystem::path> m_roots;
    std::vector<std::pair<std::filesystem::path, Stamp>> m_folders;
    std::map<std::string, std::filesystem::path> m_byID;
    std::map<std::string, std::filesystem::path> m_byFoldedID;
};

namespace {

// The Icon key of the main group of a desktop entry; empty when it has none.
std::string iconOfEntry(const std::filesystem::path& entry) {
    std::istringstream file;
    try {
        file.str(readFile(entry, {.largest = largestDesktopFile}).value_or(""));
    } catch (const std::exception&) {
        return {};
    }
    std::string line;
    bool inMainGroup = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.rfind("Icon", 0) != 0) continue;
        auto rest = line.substr(4);
        const auto equals = rest.find('=');
        if (equals == std::string::npos) continue;
        const auto key = rest.substr(0, equals);
        if (key.find_first_not_of(' ') != std::string::npos) continue; // "Icon[de]" and the like
        auto value = rest.substr(equals + 1);
        value.erase(0, value.find_first_not_of(' '));
        while (!value.empty() && value.back() == ' ') value.pop_back();
        return value;
    }
    return {};
}

QIcon iconNamed(const std::string& value) {
    if (value.empty()) return {};
    const QString name = QString::fromStdString(value);
    if (value.front() == '/') return QIcon(name);
    if (value.find('/') != std::string::npos) return {}; // relative paths are not icon names
    QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull()) return themed;
    for (const char* suffix : {".png", ".svg", ".xpm"}) {
        const QString file = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                    QStringLiteral("pixmaps/") + name + QLatin1String(suffix));
        if (!file.isEmpty()) return QIcon(file);
    }
    return {};
}

} // namespace

QtWorkspace::QtWorkspace()
    : m_entries(std::make_unique<DesktopEntries>()) {}

QtWorkspace::~QtWorkspace() = default;

bool QtWorkspace::openURL(const std::string& url) {
    const QUrl link(QString::fromStdString(url), QUrl::StrictMode);
    // Only what comes before the query is logged: a query can carry a sign-in's state.
    const std::string shown = url.substr(0, url.find('?'));
    if (!link.isValid() || link.scheme().isEmpty()) {
        Log::warning("workspace: not a valid address, not opened: " + shown);
        return false;
    }
    if (QDesktopServices::openUrl(link)) return true;
    Log::warning("workspace: the desktop could not open " + shown);
    return false;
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
    if (!isApplicationIdentity(application)) return false;
    for (const auto& identity : MeetingApp::identities(application)) {
        if (!isApplicationIdentity(identity)) continue;
        if (m_entries->find(identity)) return true;
        if (identity.find('.') == std::string::npos &&
            !QStandardPaths::findExecutable(QString::fromStdString(identity)).isEmpty())
            return true;
    }
    return false;
}

std::optional<std::string> QtWorkspace::applicationIconPNG(const std::string& application) {
    if (!isApplicationIdentity(application)) return std::nullopt;
    for (const auto& identity : MeetingApp::identities(application)) {
        if (!isApplicationIdentity(identity)) continue;
        const auto entry = m_entries->find(identity);
        if (!entry) continue;
        const QIcon icon = iconNamed(iconOfEntry(*entry));
        if (icon.isNull()) continue;
        QImage picture = icon.pixmap(QSize(iconSide, iconSide)).toImage();
        if (picture.isNull()) continue;
        // A small raster icon is handed out at the same size as the others.
        if (picture.width() < iconSide && picture.height() < iconSide)
            picture = picture.scaled(iconSide, iconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG")) continue;
        return png.toStdString();
    }
    return std::nullopt;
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
