#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin {

// True when `identity` can name an application: letters, digits, ".", "_" and "-" only, and
// never "..", so that no identity read from a record or a link can step through folders.
constexpr bool isApplicationIdentity(std::string_view identity) {
    if (identity.empty() || identity.find("..") != std::string_view::npos) return false;
    for (const char c : identity) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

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
    // Never true for an identity that `isApplicationIdentity` refuses.
    virtual bool isInstalled(const std::string& application) = 0;

    // The icon of the installed application with that identity, as PNG bytes; none when it is
    // not installed, has no icon, or the identity is refused by `isApplicationIdentity`.
    virtual std::optional<std::string> applicationIconPNG(const std::string& application) {
        (void)application;
        return std::nullopt;
    }

    // Replaces the clipboard's contents with the text.
    virtual void copyText(const std::string& text) = 0;

    // Replaces the clipboard's contents with the file, as the file manager copies files.
    virtual void copyFile(const std::filesystem::path& file) = 0;
};

} // namespace tovrin
