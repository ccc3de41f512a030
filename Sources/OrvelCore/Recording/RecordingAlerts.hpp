#pragma once

#include <functional>
#include <set>
#include <string>

#include "OrvelCore/Capture/MicrophoneChoice.hpp"
#include "OrvelCore/Capture/RecordingPermissionProblem.hpp"
#include "OrvelCore/Foundation/AlertPresenter.hpp"
#include "OrvelCore/Foundation/Permissions.hpp"
#include "OrvelCore/Recording/RecordingNotifications.hpp"

namespace tovrin {

// The modal alerts of recordings. Every button title and every text fixed here passes
// through the localisation lookup; texts handed in by a caller are shown as they are.
// Main thread only; each call returns when the alert is closed.
class RecordingAlerts {
public:
    enum class CallAudio { withCallAudio, microphoneOnly, cancel };

    struct Hooks {
        std::function<void(Permissions::Step)> openSettings = &Permissions::perform;
        std::function<void()> relaunch; // quits and reopens the application
    };

    RecordingAlerts(AlertPresenter& presenter, RecordingNotifications& notifications, Hooks hooks);

    // A warning with "Show Recording" and "OK" when `showRecording` is given, else "OK" alone;
    // "Show Recording" runs it.
    void notice(const std::string& message, const std::string& info, const std::function<void()>& showRecording);

    // What to do about a microphone or screen that gives nothing: for the microphone "Open
    // Sound Settings" (then the reopen alert), "Quit & Reopen" or "Cancel"; for the screen,
    // which no setting can refuse, "Quit & Reopen" or "Cancel".
    void permission(RecordingPermissionProblem problem);
    void reopen();

    // Tells the user, once for each distinct fallback while this object lives (the application
    // makes one, so once per run), that another microphone is used: one log line and a
    // notification.
    void microphoneFallback(const MicrophoneChoice::Pick& pick);

    CallAudio askCallAudio(const std::string& appName);

    // A warning with "OK".
    void message(const std::string& message, const std::string& info);

    // Any other alert of the recording flows.
    AlertAnswer ask(const Alert& alert) { return m_presenter.answer(alert); }

private:
    AlertPresenter& m_presenter;
    RecordingNotifications& m_notifications;
    Hooks m_hooks;
    std::set<std::string> m_toldFallbacks; // by their log line
};

} // namespace tovrin
