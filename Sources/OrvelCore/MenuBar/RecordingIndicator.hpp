#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Dictation/DictationRecords.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/CalendarMeetingReminders.hpp"
#include "OrvelCore/MenuBar/IndicatorModel.hpp"
#include "OrvelCore/MenuBar/IndicatorPanel.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"

namespace tovrin {

class LiveMeeting;

// The controller of one floating pill: it owns the pill's model, makes its panel through the
// shared surfaces, places it, fades it in and out, runs the timers that hide it and turns
// the pill's presses into the owner's callbacks. The `recording` indicator belongs to the
// recording controller; the `dictation` one to the daemon, which registers it as the first
// dictation observer. Main thread only, apart from the level entry points.
class RecordingIndicator final : public DictationObserver {
public:
    enum class Placement { recording, dictation };

    struct Environment {
        MainQueue& mainQueue;
        Clock& clock;
        UserDefaults& defaults;
        IndicatorSurfaces& surfaces;
        // When the meters' levels are taken; the indicator's clock when none. A design run
        // gives its scene clock, so that a picture holds the bars its script fed whatever the
        // machine's load.
        const Clock* levelClock = nullptr;
    };

    struct NoticeActions {
        std::function<void()> copy; // the copy button, instead of `onCopy`
        std::function<void()> show; // the reveal action, instead of `onReveal`
    };

    // Where the recording pill's panel was last dragged to, as "{x, y}" of its top left.
    static constexpr std::string_view originKey = "recordingIndicator.origin";
    static constexpr double panelWidth = 520;
    static constexpr double panelHeight = 72;

    // A `preview` indicator never stores its position and reports its fade samples.
    RecordingIndicator(Placement placement, bool preview, Environment environment);
    ~RecordingIndicator() override;
    RecordingIndicator(const RecordingIndicator&) = delete;
    RecordingIndicator& operator=(const RecordingIndicator&) = delete;

    Placement placement() const { return m_placement; }
    IndicatorModel model;
    std::optional<NoticeActions> noticeActions;

    // Where the pill is going: true from `present` until a hide starts.
    bool visible() const { return m_targetVisible; }
    // The panel, once made; none before the first use of a `recording` indicator.
    IndicatorPanel* panel() const { return m_panel.get(); }

    void showRecording(const std::string& source, bool microphone, bool systemAudio, bool audioOnly);
    void update(AudioHealth health, double elapsedSeconds);
    // From any thread; each continues on the main thread.
    void microphoneLevel(float sample);
    void systemLevel(float sample);
    void dictationLevel(float sample, int generation);

    // Shown while a meeting opens, with a "Cancel" action that calls `onCancelMeetingLaunch`.
    void showMeetingLaunch(const std::string& message);
    // The call-offer pill; left alone it goes after 120 s and calls `onDismissOffer`.
    void showOffer(const std::string& appName);
    bool isShowingOffer() const;
    void showMeetingReminder(const AgendaMeeting& meeting);
    // The user's choice on a meeting reminder: the pill fades out, then the prepared work runs.
    void acceptMeetingReminder(MeetingReminderAction action);
    // Why a press of the dictation key records nothing yet: the model's state. A failure's
    // reason does not fit the pill: it says what failed, with Show, which calls `showWhole`
    // (where the whole reason is shown); any other state is said whole, for 4 s.
    void showModelNotReady(const ModelLoadStatus::State& state, std::function<void()> showWhole);
    // A row that asks the user to do something (pick a window), for `seconds`; it lets clicks through.
    void showInstruction(const std::string& text, double seconds);
    // An error row; with an action title it takes clicks and hides after 5 s, else after `seconds`.
    // Its action calls `onUseSystemDefault`, or `action` when one is given.
    void showError(const std::string& message, std::optional<std::string> actionTitle, double seconds,
                   std::function<void()> action = {});

    void present();
    // Hides at once (with the fade), dropping the error action and the pending hide.
    void hide();
    // Replaces the pending hide with one after `delay`.
    void hide(std::chrono::nanoseconds delay);

    // The live meeting whose transcript the pill can open, or none. Another meeting than the
    // one attached closes an open transcript first.
    void setLiveMeeting(std::shared_ptr<LiveMeeting> meeting);
    const std::shared_ptr<LiveMeeting>& liveMeeting() const { return m_liveMeeting; }
    // Opens the transcript panel beside the visible recording pill; the meeting is watched
    // (shorter transcription windows) while it is open.
    void showTranscript();
    // Closes and unpins it, and stops watching.
    void closeTranscript();
    TranscriptPanel* transcriptPanel() const { return m_transcriptPanel.get(); }
    bool transcriptPinned() const { return m_transcriptPinned; }
    // The pill's level area: the pointer over it (true) or gone (false); a click pins or unpins.
    void transcriptHover(bool inside);
    void transcriptToggle();
    // Where the transcript panel goes beside `pill` on the screen `visible` (none: no screen).
    static IndicatorPoint transcriptOrigin(const IndicatorRect& pill, std::optional<IndicatorRect> visible);
    static constexpr double transcriptWidth = 360;
    static constexpr double transcriptHeight = 300;

    void setHotkey(const std::string& displayName);
    void setTarget(std::optional<std::string> app, bool savesAsNote, int generation);

    // Pictures of the visible pill for the design loop; the view installs the writer.
    void writeSnapshots() {
        if (m_targetVisible && snapshotWriter) snapshotWriter();
    }

    // The pill's presses, as its view calls them.
    void pressStop();
    void pressShowNote();
    void pressCopyNote();
    void pressCopy();
    void pressAct();
    void pressReveal();
    void pressAccept();
    void pressDismiss();

    // The system's reduce-motion setting changed.
    void reduceMotionChanged();
    // Design previews: copies `previewReducedMotion` into the model and, when set, ends the fade.
    void applyPreviewMotion();

    void dictationStarted() override;
    void dictationTargeted(const DictationTarget& target) override;
    void dictationLocked() override;
    void dictationTranscribing() override;
    void dictationFinished(const DictationResult& result) override;
    void dictationFailed(const std::exception_ptr& error) override;
    void dictationFailedForGeneration(const std::exception_ptr& error, int generation) override;

    std::function<void()> onStop;
    std::function<void()> onCopy;
    std::function<void()> onReveal;
    std::function<void(const std::string& noteID)> onShowNote;
    std::function<bool(const std::string& noteID)> onCopyNote;
    std::function<void()> onUseSystemDefault;
    std::function<void()> onCancelMeetingLaunch;
    std::function<void()> onStopHandsFree;
    std::function<void()> onAcceptOffer;
    std::function<void()> onDismissOffer;
    std::function<std::function<void()>(MeetingReminderAction action)> prepareMeetingReminderAction;
    std::function<void()> snapshotWriter;

    // Design hook: one sample per fade step ("enter" or "exit", seconds since the fade began,
    // alpha, whether the panel is up, and "meeting", "recording" or "other").
    std::function<void(const std::string& phase, double elapsed, double alpha, bool visible, const std::string& mode)>
        previewFadeSample;
    bool previewReducedMotion = false;

    int latest() const { return m_latest; }
    const std::optional<std::string>& shownNote() const { return m_shownNote; }

private:
    IndicatorPanel* ensurePanel();
    void panelMoved();
    void placePanel();
    void placeBeside(const IndicatorRect& recordingFrame);
    bool fitsOnScreen(IndicatorPoint origin) const;
    std::optional<IndicatorPoint> storedOrigin() const;
    void moveAside();
    void animateVisibility();
    void fadeStep(int generation, double start, double end);
    void finishVisibility(int generation);
    void reportFadeSample();
    void updateTranscriptPanel();
    void positionTranscript();
    void cancelTranscriptWork();
    bool reducedMotion() const;
    void cancelPendingHide();
    void cancelFade();
    void startHiding();
    void setIgnoresMouse(bool ignores);
    void resetLevels();
    void feedMicrophone(float sample);
    void showFailure(const std::exception_ptr& error);
    double uptime() const { return secondsOf(m_clock.uptime()); }
    double levelUptime() const { return secondsOf((m_levelClock ? *m_levelClock : m_clock).uptime()); }
    std::function<void()> weakly(std::function<void()> work);

    Placement m_placement;
    std::function<void()> m_errorAction; // the shown error's own action, when it has one
    bool m_preview;
    MainQueue& m_mainQueue;
    Clock& m_clock;
    const Clock* m_levelClock;
    UserDefaults& m_defaults;
    IndicatorSurfaces& m_surfaces;
    std::unique_ptr<IndicatorPanel> m_panel;
    std::optional<MainQueue::TimerID> m_hideWork;
    std::optional<MainQueue::TimerID> m_slowStartWork;
    std::optional<MainQueue::TimerID> m_fadeTask;
    int m_latest = 0;
    std::optional<std::string> m_shownNote;
    bool m_placing = false;
    int m_visibilityGeneration = 0;
    bool m_targetVisible = false;
    double m_fadeBegan = 0;
    std::shared_ptr<LiveMeeting> m_liveMeeting;
    std::unique_ptr<TranscriptPanel> m_transcriptPanel;
    bool m_transcriptPinned = false;
    bool m_overPill = false;
    bool m_overTranscript = false;
    std::optional<MainQueue::TimerID> m_transcriptWork;
    Connection m_motionConnection;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
