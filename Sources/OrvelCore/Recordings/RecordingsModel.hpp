#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Capture/RecordingPermissionProblem.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"

namespace tovrin {

// The model of the recordings window, as far as the recording controller reaches it: the
// busy and problem flags it shows, its agenda, the place it shows and the callbacks of its
// buttons. The window's lists and views come with the recordings window's own work.
// Main thread only.
class RecordingsModel {
public:
    enum class Place { home, recording };

    // Reads the library again into the window.
    void reload() {
        ++reloads;
        changed.emit();
    }

    void show(Place where) {
        place = where;
        changed.emit();
    }

    MeetingAgenda agenda;
    Place place = Place::home;
    bool calendarRecordingBusy = false;
    std::optional<RecordingPermissionProblem> recordingProblem;
    int reloads = 0;

    std::function<bool(const RecordingInfo&)> isShared;
    std::function<void(const AgendaMeeting&)> onRecordMeeting;
    std::function<void(const std::string& id)> onRedo;
    std::function<void(const std::string& id)> onRedoNotes;
    std::function<void()> onSetUpTeam;
    std::function<void()> onRecord;
    std::function<void()> onRecordScreen;
    std::function<void()> onRecordAudio;
    std::function<void()> onOpenDictationSettings;
    std::function<void()> onOpenSettings;
    std::function<void()> onOpenIntegrations;
    std::function<void()> onOpenCalendars;
    std::function<void(std::function<void(std::optional<std::string>)>)> onInvite;
    std::function<void(std::function<void(std::optional<std::vector<std::string>>)>)> onListMembers;
    std::function<void(std::function<void(std::optional<int>)>)> onCountMembers;
    std::function<void()> onManageTeam;
    std::function<void()> onOpenPlans;
    std::function<void(const std::string& id)> onTitleChanged;
    std::function<void(const std::string& id, bool shared)> onShare;
    std::function<void()> onFixRecording;

    Signal<> changed;
};

} // namespace tovrin
