#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/MenuBar/MenuAction.hpp"
#include "OrvelCore/MenuBar/MenuBarState.hpp"

namespace tovrin {

// The status menu's model: the state it renders and the callbacks its items run. The view
// (the tray icon and its menu) observes `refreshed` and redraws; it comes with the menu bar's
// own work. Main thread only.
class MenuBarController {
public:
    // One row of the microphone menu; no id for the system default.
    struct MicrophoneChoice {
        std::optional<std::string> id;
        std::string name;
        bool selected = false;
        std::optional<std::string> detail;
        bool operator==(const MicrophoneChoice&) const = default;
    };

    const MenuBarState& state() const { return m_state; }

    // Changes the state and redraws when that changed it.
    void update(const std::function<void(MenuBarState&)>& change) {
        MenuBarState next = m_state;
        change(next);
        if (next == m_state) return;
        m_state = std::move(next);
        refresh();
    }

    void setMicrophone(std::optional<std::string> name) {
        update([&](MenuBarState& state) { state.microphone = std::move(name); });
    }
    void setMeetings(std::vector<MenuBarState::Meeting> meetings) {
        update([&](MenuBarState& state) { state.meetings = std::move(meetings); });
    }
    void setRecent(std::vector<MenuBarState::Recent> recent) {
        update([&](MenuBarState& state) { state.recent = std::move(recent); });
    }
    void setRecording(std::optional<MenuBarState::Recording> recording) {
        update([&](MenuBarState& state) { state.recording = std::move(recording); });
    }

    // Redraws the status item and the open menu.
    void refresh() {
        ++m_refreshes;
        refreshed.emit();
    }
    int refreshes() const { return m_refreshes; }

    // Performs one of the menu's own actions (the owner decides what `dictate` opens).
    void perform(MenuAction action) {
        if (onPerform) onPerform(action);
    }

    std::function<void()> onToggleRecording;
    std::function<void()> onToggleSystemAudio;
    std::function<void(const std::string& id, MenuAction action)> onRecentAction;
    std::function<void(const std::string& meetingID)> onRecordMeeting;
    std::function<void()> onPickAndRecord;
    std::function<void()> onRecordAudio;
    std::function<void()> onOpenTeamStorage;
    std::function<void()> onOpenJoinTeam;
    std::function<void()> onOpenRecordings;
    std::function<std::vector<MicrophoneChoice>()> microphoneChoices;
    std::function<void(const std::optional<std::string>& id)> onSelectMicrophone;
    std::function<void()> onFixRecording;
    std::function<void()> onMenuOpen;
    std::function<void(MenuAction)> onPerform; // the owner's

    Signal<> refreshed;

private:
    MenuBarState m_state;
    int m_refreshes = 0;
};

} // namespace tovrin
