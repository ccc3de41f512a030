#pragma once

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace tovrin {

// The program's place on the desktop until the full menu bar comes: a tray icon (a
// StatusNotifierItem where the desktop has a watcher for one) with a small menu: Record
// Screen, Stop Recording, and Quit Tovrin. Main thread only, with a QApplication.
class TrayIcon {
public:
    struct Actions {
        std::function<void()> onRecord;
        std::function<void()> onStop;
        std::function<void()> onQuit;
    };

    explicit TrayIcon(Actions actions);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Record is offered while nothing records, Stop while a recording runs.
    void setRecording(bool recording);
    bool isShown() const;

private:
    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QAction* m_record = nullptr;
    QAction* m_stop = nullptr;
};

} // namespace tovrin
