#pragma once

#include <functional>
#include <memory>
#include <string>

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

    // Record is offered while nothing records, Stop while a recording runs; neither when this
    // build cannot record.
    void setRecordingAvailable(bool available);
    void setRecording(bool recording);
    // The line shown on the icon, such as the speech model's state.
    void setStatus(const std::string& status);
    bool isShown() const;

private:
    void updateActions();

    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QAction* m_record = nullptr;
    QAction* m_stop = nullptr;
    bool m_available = true;
    bool m_recording = false;
};

} // namespace tovrin
