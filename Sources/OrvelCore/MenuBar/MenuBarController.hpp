#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/App/UpdateStatus.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"
#include "OrvelCore/Dictation/HotkeyHealth.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/MenuBar/MenuAction.hpp"
#include "OrvelCore/MenuBar/MenuBarContent.hpp"
#include "OrvelCore/MenuBar/MenuBarState.hpp"
#include "OrvelCore/MenuBar/StatusItemPort.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"

namespace tovrin {

// Owns the status item and its menu: keeps the one live `MenuBarState`, redraws the item
// when the state changes, rebuilds the menu each time it is about to open, keeps the "Stop
// Recording" row current while the menu stays open, and routes each chosen action to the
// handler another part installed (an absent handler makes the action do nothing). Every
// action but none, stop, the two update actions and quit first passes the account gate.
// Main thread only.
class MenuBarController {
public:
    using MicrophoneChoice = MenuMicrophoneChoice;

    struct Services {
        MainQueue& mainQueue;
        const Clock& clock;
        StatusItemPort& statusItem;
        AppAccess& access;
        UpdateStatus& updates;
        std::string version = "dev";
        // Present while a software updater runs: a check the user asked for, and installing a
        // downloaded update without asking again.
        std::function<void()> checkForUpdates;
        std::function<void()> installUpdate;
        std::function<void()> sendFeedback;
        std::function<void()> quit;
    };

    explicit MenuBarController(Services services);
    ~MenuBarController();
    MenuBarController(const MenuBarController&) = delete;
    MenuBarController& operator=(const MenuBarController&) = delete;

    const MenuBarState& state() const { return m_state; }
    // Changes fields of the state; redraws only when that changed it.
    void update(const std::function<void(MenuBarState&)>& change);

    void setHotkey(const DictationTrigger& trigger);
    void setDictations(std::vector<MenuBarState::Dictation> dictations);
    void setMeetings(std::vector<MenuBarState::Meeting> meetings);
    void setMicrophone(std::string name);
    void setRecent(std::vector<MenuBarState::Recent> recent);
    // Redraws every time (the item shows the elapsed clock); a recording that starts or ends
    // while the menu is open closes it, and otherwise the open menu's live row follows.
    void setRecording(std::optional<MenuBarState::Recording> recording);
    // Derives the state's alert from `hotkeyHealth`, `modelFailure` and `missingPermission`.
    void updateAlert();

    // Redraws the status item and tells `onStateChange`.
    void refresh();
    // Rebuilds the menu's rows from the state, at the current time.
    void rebuildMenu();
    // Carries out one action.
    void perform(const MenuAction& action);

    bool menuIsOpen() const { return m_menuIsOpen; }

    HotkeyHealth hotkeyHealth = HotkeyHealth::ok;
    // Why the model could not be loaded, shown with `modelFailed`.
    std::optional<std::string> modelFailure;
    // What dictation still lacks, keyboard access named before the microphone.
    enum class MissingPermission { keyboardAccess, microphone };
    std::optional<MissingPermission> missingPermission;

    std::function<void()> onGrantPermissions;
    std::function<void()> onFixRecording;
    std::function<void()> onOpenSettings;
    std::function<void()> onToggleRecording;
    std::function<void()> onPickAndRecord;
    std::function<void()> onRecordAudio;
    std::function<void()> onDictate;
    std::function<void(const std::string& id)> onCopyDictation;
    std::function<void(const std::string& meetingID)> onRecordMeeting;
    std::function<std::vector<MicrophoneChoice>()> microphoneChoices;
    std::function<void(const std::optional<std::string>& id)> onSelectMicrophone;
    std::function<void()> onToggleSystemAudio;
    std::function<void()> onOpenRecordings;
    std::function<void()> onOpenTeamStorage;
    std::function<void()> onOpenJoinTeam;
    std::function<void(const MenuAction& action)> onRecentAction;
    std::function<void(const MenuBarState& state)> onStateChange;
    std::function<void()> onMenuOpen;

    // Emitted after every refresh, for the windows' menus that enable items from the state.
    Signal<> changed;

    // A meeting's countdown on the status item moves on once a minute while one is near.
    static constexpr std::chrono::minutes meetingTick{1};

private:
    void menuNeedsUpdate();
    void menuWillOpen();
    void menuDidClose();
    void followMeetings(Date now);

    Services m_services;
    MenuBarState m_state;
    bool m_menuIsOpen = false;
    bool m_hasLiveRow = false;
    struct MeetingTimer {
        bool everyMinute = false;
        Date wakeUp{};            // of the one-shot timer
        MainQueue::TimerID id = 0; // not compared
        bool operator==(const MeetingTimer& other) const {
            return everyMinute == other.everyMinute && wakeUp == other.wakeUp;
        }
    };
    std::optional<MeetingTimer> m_meetingTimer;
    Connection m_updates;
};

} // namespace tovrin
