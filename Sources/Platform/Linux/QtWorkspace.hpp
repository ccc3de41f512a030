#pragma once

#include <memory>

#include "OrvelCore/Platform/Workspace.hpp"

namespace tovrin {

// The desktop through Qt and the freedesktop conventions: links open with the desktop's
// default applications, files are shown through the file manager's
// org.freedesktop.FileManager1 service (else their folder is opened), the clipboard is the
// X11 one, and an application counts as installed when a desktop entry of one of its
// identities exists in the XDG data folders or its program is on the PATH. An application's
// icon is the Icon of its desktop entry, an absolute file or a name looked up in the icon
// theme (then in the pixmaps folders). The desktop entries are found through an index of the
// applications folders, made again when one of the folders changes.
// Main thread only, after the QGuiApplication exists.
class QtWorkspace final : public Workspace {
public:
    QtWorkspace();
    ~QtWorkspace() override;
    QtWorkspace(const QtWorkspace&) = delete;
    QtWorkspace& operator=(const QtWorkspace&) = delete;

    bool openURL(const std::string& url) override;
    void reveal(const std::filesystem::path& file) override;
    bool isInstalled(const std::string& application) override;
    std::optional<std::string> applicationIconPNG(const std::string& application) override;
    void copyText(const std::string& text) override;
    void copyFile(const std::filesystem::path& file) override;

    // The side, in pixels, of the icon pictures handed out.
    static constexpr int iconSide = 128;

private:
    class DesktopEntries;
    std::unique_ptr<DesktopEntries> m_entries;
};

} // namespace tovrin
