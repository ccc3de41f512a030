#pragma once

#include <filesystem>
#include <string>

namespace tovrin {

// The desktop around the program: links opened in the default applications, files shown in
// the file manager, the clipboard, and which applications are installed. Main thread only;
// every member returns at once.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Opens the link in its default application; false when nothing could open it.
    virtual bool openURL(const std::string& url) = 0;

    // Shows the file, selected, in the file manager.
    virtual void reveal(const std::filesystem::path& file) = 0;

    // True when an application with that identity (desktop-file id, window class or macOS
    // bundle identifier, through the meetings area's table) is installed.
    virtual bool isInstalled(const std::string& application) = 0;

    // Replaces the clipboard's contents with the text.
    virtual void copyText(const std::string& text) = 0;

    // Replaces the clipboard's contents with the file, as the file manager copies files.
    virtual void copyFile(const std::filesystem::path& file) = 0;
};

} // namespace tovrin
