#include "OrvelCore/Recording/RecordingAlerts.hpp"

#include <mutex>
#include <set>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

// The fallbacks told in this process, by their log line; shared with the dictation's
// microphone capture, which may run on another thread.
std::mutex reportedMutex;
std::set<std::string>& reportedFallbacks() {
    static std::set<std::string> reported;
    return reported;
}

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
    const bool microphone = problem == RecordingPermissionProblem::microphone;
    const Alert permission =
        microphone
            ? alert(Alert::Style::critical, "Tovrin can’t use the microphone",
                    "macOS isn’t letting Tovrin hear the microphone, so nothing is being recorded.\n\n1. Click Open "
                    "System Settings. It opens Microphone.\n2. Turn on Tovrin. If it’s already on, turn it off and on "
                    "again.\n3. Click Quit & Reopen.",
                    {"Open System Settings", "Quit & Reopen", "Cancel"})
            : alert(Alert::Style::critical, "Tovrin can’t record your screen",
                    "macOS isn’t letting this copy of Tovrin record the screen. It happens after an update or a "
                    "reinstall. Nothing is being recorded.\n\n1. Click Open System Settings. It opens Screen & System "
                    "Audio Recording.\n2. Find Tovrin. If it’s on, turn it off and on again. If it isn’t in the list, "
                    "click + and add Tovrin from Applications.\n3. Click Quit & Reopen. macOS applies the change only "
                    "after Tovrin reopens.",
                    {"Open System Settings", "Quit & Reopen", "Cancel"});
    switch (m_presenter.present(permission)) {
    case 0:
        if (m_hooks.openSettings)
            m_hooks.openSettings(microphone ? Permissions::Step::openMicrophoneSettings
                                            : Permissions::Step::openScreenRecordingSettings);
        reopen();
        return;
    case 1:
        if (m_hooks.relaunch) m_hooks.relaunch();
        return;
    default: return;
    }
}

void RecordingAlerts::reopen() {
    const auto answer = m_presenter.present(alert(Alert::Style::warning, "Then reopen Tovrin",
                                                  "When Tovrin is switched on in System Settings, click Quit & Reopen.",
                                                  {"Quit & Reopen", "Later"}));
    if (answer == 0 && m_hooks.relaunch) m_hooks.relaunch();
}

void RecordingAlerts::microphoneFallback(const MicrophoneChoice::Pick& pick) {
    const auto texts = MicrophoneChoice::fallbackText(pick);
    if (!texts) return;
    {
        std::lock_guard lock(reportedMutex);
        if (!reportedFallbacks().insert(pick.logLine()).second) return;
    }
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

void RecordingAlerts::forgetReportedFallbacks() {
    std::lock_guard lock(reportedMutex);
    reportedFallbacks().clear();
}

} // namespace tovrin
