#pragma once

#include "OrvelCore/Platform/Workspace.hpp"

namespace tovrin {

// The desktop through Qt and the freedesktop conventions: links open with the desktop's
// default applications, files are shown through the file manager's
// org.freedesktop.FileManager1 service (else their folder is opened), the clipboard is the
// X11 one, and an application counts as installed when a desktop entry of one of its
// identities exists in the XDG data folders or its program is on the PATH.
// Main thread only, after the QGuiApplication exists.
class QtWorkspace final : public Workspace {
public:
    bool openURL(const std::string& url) override;
    void reveal(const std::filesystem::path& file) override;
    bool isInstalled(const std::string& application) override;
    void copyText(const std::string& text) override;
    void copyFile(const std::filesystem::path& file) override;
};

} // namespace tovrin
