#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/MenuBar/IndicatorModel.hpp"

namespace tovrin {

class LiveSession;

// The floating pill of recordings: its model, whether its panel is up, its callbacks and its
// timed hiding. The panel's view observes the model and `visibilityChanged`; it comes with
// the indicator's own work. Main thread only.
class RecordingIndicator {
public:
    struct NoticeActions {
        std::function<void()> copy; // the pill's copy control, instead of `onCopy`
        std::function<void()> show; // the reveal control or a click on the notice, instead of `onReveal`
    };

    explicit RecordingIndicator(MainQueue& mainQueue);
    ~RecordingIndicator();
    RecordingIndicator(const RecordingIndicator&) = delete;
    RecordingIndicator& operator=(const RecordingIndicator&) = delete;

    IndicatorModel model;
    std::optional<NoticeActions> noticeActions;

    bool visible() const { return m_visible; }

    // An error pill with an optional action, hidden after `hideAfter`.
    void showError(const std::string& text, std::optional<std::string> actionTitle, std::function<void()> action,
                   std::chrono::seconds hideAfter);
    // Shown while a meeting opens, with a "Cancel" action that calls `onCancelMeetingLaunch`.
    void showMeetingLaunch(const std::string& message);
    // The call-offer pill; it goes by itself after 120 s.
    void showOffer(const std::string& appName);
    void showMeetingReminder(const AgendaMeeting& meeting);
    void showRecording(const std::string& label, bool microphone, bool systemAudio, bool audioOnly);

    // Shows the pill in its current mode.
    void present();
    // Hides the pill at once.
    void hide();
    // Hides the pill after `delay`, replacing a hide already pending.
    void hide(std::chrono::nanoseconds delay);

    // The live meeting whose transcript the pill can open, or none.
    void setLiveMeeting(std::shared_ptr<LiveSession> meeting) { m_liveMeeting = std::move(meeting); }
    const std::shared_ptr<LiveSession>& liveMeeting() const { return m_liveMeeting; }
    void closeTranscript();

    void microphoneLevel(float level) { model.microphoneLevel = level; }
    void systemLevel(float level) { model.systemLevel = level; }

    // Pictures of the visible pill for the design loop; the view installs the writer.
    void writeSnapshots() {
        if (m_visible && snapshotWriter) snapshotWriter();
    }

    std::function<void()> onStop;
    std::function<void()> onCopy;
    std::function<void()> onReveal;
    std::function<void()> onCancelMeetingLaunch;
    std::function<void()> onAcceptOffer;
    std::function<void()> onDismissOffer;
    // The action for the user's choice on a meeting reminder (0 open, 1 record, 2 dismiss).
    std::function<std::function<void()>(int choice)> prepareMeetingReminderAction;
    std::function<void()> snapshotWriter;

    std::function<void()> errorActionHandler; // the action of the error pill, while it shows

    Signal<> visibilityChanged;

private:
    void setVisible(bool visible);
    void cancelPendingHide();

    MainQueue& m_mainQueue;
    bool m_visible = false;
    std::optional<MainQueue::TimerID> m_pendingHide;
    std::shared_ptr<LiveSession> m_liveMeeting;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
