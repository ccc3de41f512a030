#pragma once

#include <functional>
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

    // What to do about a missing permission: "Open System Settings" (then the reopen alert),
    // "Quit & Reopen" or "Cancel".
    void permission(RecordingPermissionProblem problem);
    void reopen();

    // Tells the user, once per process for each distinct fallback (recordings and dictation
    // share the memory), that another microphone is used: one log line and a notification.
    void microphoneFallback(const MicrophoneChoice::Pick& pick);

    CallAudio askCallAudio(const std::string& appName);

    // A warning with "OK".
    void message(const std::string& message, const std::string& info);

    // Any other alert of the recording flows.
    AlertAnswer ask(const Alert& alert) { return m_presenter.answer(alert); }

    // Forgets the fallbacks told so far (for tests; a process never needs it).
    static void forgetReportedFallbacks();

private:
    AlertPresenter& m_presenter;
    RecordingNotifications& m_notifications;
    Hooks m_hooks;
};

} // namespace tovrin
