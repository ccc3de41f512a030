#include "OrvelCore/MenuBar/RecordingIndicator.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

using namespace std::chrono_literals;

namespace tovrin {

RecordingIndicator::RecordingIndicator(MainQueue& mainQueue)
    : m_mainQueue(mainQueue) {}

RecordingIndicator::~RecordingIndicator() {
    m_alive.reset();
    cancelPendingHide();
}

void RecordingIndicator::setVisible(bool visible) {
    if (m_visible == visible) return;
    m_visible = visible;
    visibilityChanged.emit();
}

void RecordingIndicator::cancelPendingHide() {
    if (m_pendingHide) m_mainQueue.cancel(*m_pendingHide);
    m_pendingHide.reset();
}

void RecordingIndicator::present() {
    cancelPendingHide();
    setVisible(true);
}

void RecordingIndicator::hide() {
    cancelPendingHide();
    setVisible(false);
}

void RecordingIndicator::hide(std::chrono::nanoseconds delay) {
    cancelPendingHide();
    m_pendingHide = m_mainQueue.after(delay, [this, alive = std::weak_ptr(m_alive)] {
        if (alive.expired()) return;
        m_pendingHide.reset();
        setVisible(false);
    });
}

void RecordingIndicator::showError(const std::string& text, std::optional<std::string> actionTitle,
                                   std::function<void()> action, std::chrono::seconds hideAfter) {
    model.setMode(IndicatorModel::Mode::error(text));
    model.errorAction = std::move(actionTitle);
    errorActionHandler = std::move(action);
    present();
    hide(hideAfter);
}

void RecordingIndicator::showMeetingLaunch(const std::string& message) {
    model.setMode({IndicatorModel::Mode::Kind::meetingLaunch, message, localized("Cancel")});
    model.openingMeeting = true;
    present();
}

void RecordingIndicator::showOffer(const std::string& appName) {
    model.setMode({IndicatorModel::Mode::Kind::offer, appName, {}});
    present();
    hide(120s);
}

void RecordingIndicator::showMeetingReminder(const AgendaMeeting& meeting) {
    model.setMode({IndicatorModel::Mode::Kind::meetingReminder, meeting.reminderTitle(), {}});
    present();
}

void RecordingIndicator::showRecording(const std::string& label, bool microphone, bool systemAudio, bool audioOnly) {
    model.setMode({IndicatorModel::Mode::Kind::recording, label, {}});
    model.elapsed = "0:00";
    model.problem.reset();
    model.microphone = microphone;
    model.systemAudio = systemAudio;
    model.audioOnly = audioOnly;
    present();
}

void RecordingIndicator::closeTranscript() {
    // The transcript panel is the indicator view's; with no view there is nothing open.
}

} // namespace tovrin
