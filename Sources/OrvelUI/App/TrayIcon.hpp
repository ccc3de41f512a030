#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "OrvelCore/MenuBar/StatusItemPort.hpp"

class QAction;
class QIcon;
class QKeySequence;
class QMenu;
class QSystemTrayIcon;

namespace tovrin {

class DBusStatusNotifierItem;

// The program's item in the desktop's tray. Where the session has a StatusNotifierWatcher it
// is a StatusNotifierItem of our own, with its menu served over DBusMenu and the look's text
// (the elapsed clock, the meeting, "Transcribing…") as the label hosts draw beside the icon;
// elsewhere (XEmbed trays) a QSystemTrayIcon, which has no label. A tray item has no title,
// so the accessibility label is its tooltip; icons are sent only when they change. DBusMenu has no section headers or second lines: a header is a disabled
// row and a subtitle follows its title ("Title — subtitle"). Main thread only, with a
// QApplication.
class TrayIcon final : public StatusItemPort {
public:
    TrayIcon();
    ~TrayIcon() override;
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void setEvents(Events events) override;
    void show(const MenuBarContent::StatusLook& look, const std::string& label) override;
    void setMenu(const std::vector<MenuEntry>& entries) override;
    bool updateLiveRow(const MenuItemSpec& menuRow) override;
    void closeMenu() override;

    // The icon of a look, in the appearance's foreground colour.
    static QIcon iconFor(const MenuBarContent::StatusLook& look);

    // True when a tray host shows the item.
    bool isShown() const;

    // The text of a row as a tray shows it: the title, then " — " and the subtitle.
    static std::string rowText(const MenuItemSpec& menuRow);
    // The row's shortcut: the combination's key equivalent with its modifiers, else the
    // row's own key with Ctrl (or Ctrl+Alt+Super when it is not Ctrl alone); none without.
    static QKeySequence shortcut(const MenuItemSpec& menuRow);

private:
    enum class Image { mark, recording, alert };

    void addEntries(QMenu& menu, const std::vector<MenuEntry>& entries);
    void apply(const MenuItemSpec& menuRow, QAction& action);
    void setIcon(const QIcon& icon);
    void setToolTip(const std::string& label);

    Events m_events;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<DBusStatusNotifierItem> m_item; // where a watcher is on the bus
    std::unique_ptr<QSystemTrayIcon> m_icon;        // elsewhere
    std::vector<QPointer<QMenu>> m_submenus;
    QPointer<QAction> m_liveRow;
    std::optional<Image> m_image;
    std::string m_label;
};

} // namespace tovrin
