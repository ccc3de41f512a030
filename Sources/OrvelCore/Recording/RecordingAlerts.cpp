#include "OrvelCore/Recording/RecordingAlerts.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

Alert alert(Alert::Style style, std::string_view message, std::string_view info,
            std::initializer_list<std::string_view> buttons) {
    Alert result{localized(message), localized(info), {}, style};
    for (const auto button : buttons)
        result.buttons.push_back(localized(button));
    return result;
}

} // namespace

RecordingAlerts::RecordingAlerts(AlertPresenter& presenter, RecordingNotifications& notifications, Hooks hooks)
    : m_presenter(presenter)
    , m_notifications(notifications)
    , m_hooks(std::move(hooks)) {}

void RecordingAlerts::notice(const std::string& message, const std::string& info,
                             const std::function<void()>& showRecording) {
    Alert notice{message, info, {}, Alert::Style::warning};
    if (showRecording) notice.buttons.push_back(localized("Show Recording"));
    notice.buttons.push_back(localized("OK"));
    const auto answer = m_presenter.present(notice);
    if (showRecording && answer == 0) showRecording();
}

void RecordingAlerts::permission(RecordingPermissionProblem problem) {
    // Nothing on Linux grants or refuses these: the microphone is given by the sound server
    // and the screen by the X server, so the alert says what each of them needs instead.
    if (problem == RecordingPermissionProblem::microphone) {
        const auto answer = m_presenter.present(
            alert(Alert::Style::critical, "Tovrin can’t use the microphone",
                  "The sound server gives Tovrin no sound from the microphone, so nothing is being recorded.\n\n1. "
                  "Click Open Sound Settings. It opens the input devices.\n2. Check that the microphone is "
                  "connected, chosen and not muted.\n3. Click Quit & Reopen.",
                  {"Open Sound Settings", "Quit & Reopen", "Cancel"}));
        if (answer == 0) {
            if (m_hooks.openSettings) m_hooks.openSettings(Permissions::Step::openMicrophoneSettings);
            reopen();
        } else if (answer == 1 && m_hooks.relaunch) {
            m_hooks.relaunch();
        }
        return;
    }
    const auto answer = m_presenter.present(
        alert(Alert::Style::critical, "Tovrin can’t record your screen",
              "The X server gives Tovrin no picture of the screen, so nothing is being recorded.\n\nTovrin records "
              "X11 sessions (Wayland sessions through XWayland). Run tovrin doctor in a terminal to see what is "
              "missing, then click Quit & Reopen.",
              {"Quit & Reopen", "Cancel"}));
    if (answer == 0 && m_hooks.relaunch) m_hooks.relaunch();
}

void RecordingAlerts::reopen() {
    const auto answer = m_presenter.present(alert(Alert::Style::warning, "Then reopen Tovrin",
                                                  "When the microphone works in the sound settings, click Quit & "
                                                  "Reopen.",
                                                  {"Quit & Reopen", "Later"}));
    if (answer == 0 && m_hooks.relaunch) m_hooks.relaunch();
}

void RecordingAlerts::microphoneFallback(const MicrophoneChoice::Pick& pick) {
    const auto texts = MicrophoneChoice::fallbackText(pick);
    if (!texts) return;
    if (!m_toldFallbacks.insert(pick.logLine()).second) return;
    Log::info("microphone: " + texts->second);
    m_notifications.post(texts->first, texts->second, RecordingNotifications::microphoneFallback);
}

RecordingAlerts::CallAudio RecordingAlerts::askCallAudio(const std::string& appName) {
    Alert question = alert(Alert::Style::warning, "",
                           "Only your microphone would be recorded. The others would be faint, hard to transcribe, and "
                           "their names unknown.",
                           {"Record With Call Audio", "Mic Only", "Cancel"});
    question.title = localizedFormat("Record %@ without the call’s audio?", {appName});
    switch (m_presenter.present(question)) {
    case 0: return CallAudio::withCallAudio;
    case 1: return CallAudio::microphoneOnly;
    default: return CallAudio::cancel;
    }
}

void RecordingAlerts::message(const std::string& message, const std::string& info) {
    m_presenter.present({message, info, {localized("OK")}, Alert::Style::warning});
}

} // namespace tovrin
