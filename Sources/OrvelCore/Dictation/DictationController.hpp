#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Capture/AudioCapture.hpp"
#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Capture/MicrophoneChoice.hpp"
#include "OrvelCore/Dictation/DictationArchive.hpp"
#include "OrvelCore/Dictation/DictationRecords.hpp"
#include "OrvelCore/Dictation/FocusSnapshot.hpp"
#include "OrvelCore/Dictation/SaveReason.hpp"
#include "OrvelCore/Dictation/TextDelivery.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Transcription/Transcriber.hpp"
#include "OrvelCore/Transcription/TranscriptProcessor.hpp"
#include "OrvelCore/Transcription/TranscriptionContext.hpp"

namespace tovrin {

// The engine of push-to-talk dictation. It turns the dictation key's events into recordings
// of the dictation microphone and takes every released recording to its end: transcribed,
// passed through the transcript processors, delivered into the focused application (or saved
// with a reason, or as a voice note), kept in the dictation archive and reported to the
// observers. Several dictations can be under way at once: a press while an older one is still
// transcribed starts the next recording at once, with the next generation number, and
// everything of one dictation is keyed by its generation.
//
// Every audio sample reaches the spool file while the user speaks (the capture writes it);
// the file is removed at every end of a dictation except a failed transcription, which the
// next launch recovers.
//
// Main thread only. Every call into the capture runs on the serial queue
// "tovrin.dictation.capture"; results come back through the main queue.
class DictationController {
public:
    enum class State {
        idle,        // nothing records and no dictation is in flight
        recording,   // the current press's capture runs
        transcribing // nothing records; a released dictation is still being finished
    };

    // How long the key is down before the microphone starts ahead of the press. Short, so that
    // words said right after the key goes down are kept; a brush of the key opens nothing.
    static constexpr std::chrono::milliseconds armDelay{50};
    static constexpr std::chrono::seconds handsFreeLimit{900};
    static constexpr int sampleRate = 16000;

    // What the controller needs of the rest of the program.
    struct Services {
        MainQueue& mainQueue;
        Clock& clock;
        InputDevice& inputs;
        // The focus now (FocusSnapshot::capture).
        std::function<FocusSnapshot()> focus;
        // The name of the running application with this process id.
        std::function<std::optional<std::string>(pid_t)> applicationName;
        // The account gate for arming and pressing; shows what the user must do and answers no
        // when dictation is not allowed now. Always yes from a terminal.
        std::function<bool()> requestAccess;
        // The same question without showing anything (asked again before the early start).
        std::function<bool()> allowsCapture;
        bool isApp = false;
        // Tells the user once that a fallback microphone is in use.
        std::function<void(const MicrophoneChoice::Pick&)> announceFallback;
        // Keeps the computer awake while recording; returns the function that ends it.
        std::function<std::function<void()>()> keepAwake;
    };

    DictationController(AudioCapture& capture, std::shared_ptr<Transcriber> transcriber,
                        std::vector<std::shared_ptr<TranscriptProcessor>> processors,
                        std::vector<DictationObserver*> observers, bool dumpWav, TextDelivery& delivery,
                        DictationArchive* archive, std::function<TranscriptionContext()> context, Services services);
    ~DictationController();
    DictationController(const DictationController&) = delete;
    DictationController& operator=(const DictationController&) = delete;

    // One operation per event of the dictation key.
    void arm();
    void press();
    void release();
    void cancel();
    void lock();

    // The desktop's keyboard focus moved (told as it happens, where the desktop tells). Focus
    // that moves into a password field while the key is down makes the dictation a password
    // field's: its spool file says so at once, and its words pass no step that sends them off
    // this computer and are never pasted.
    void focusMoved(bool intoPasswordField);
    // A microphone came or went: the microphone kept ready between dictations follows the
    // pick, so the first dictation on a new one opens as quickly as the others.
    void microphonesChanged();
    // While the key is down (armed or recording): when a focus move is worth telling.
    bool watchesFocus() const { return m_armed.has_value() || m_state == State::recording; }

    // An event of the session or the input device that forbids pasting: the current
    // recording ends and it, and every dictation being transcribed, is saved, not pasted.
    void interrupt(SaveReason reason);

    // Ends a recording (hands-free included) and calls `done` on the main thread once the
    // controller is idle or `seconds` have passed.
    void finishForQuit(std::chrono::milliseconds timeLimit, std::function<void()> done);

    State state() const { return m_state; }
    int generation() const { return m_generation; }
    int inFlight() const { return m_inFlight; }

    const std::shared_ptr<Transcriber>& transcriber() const { return m_transcriber; }
    // The transcriber for the next dictations (the one in place when a capture ends is used).
    void setTranscriber(std::shared_ptr<Transcriber> transcriber) { m_transcriber = std::move(transcriber); }

    // Ends hands-free dictation in the key monitor (which then reports a release).
    std::function<void()> finishHandsFree;

    // True when the system default microphone is another device not known to be silent.
    bool canUseDefaultMicrophone(const std::optional<std::string>& inputUID) const;

private:
    struct Run;

    using Seconds = double;
    Seconds now() const;
    void each(const std::function<void(DictationObserver&)>& call);
    void settle();
    void endAwake();
    void clearHandsFreeTimer();
    void captureFailed(std::exception_ptr error, int token);
    void notePick(const std::optional<MicrophoneChoice::Pick>& pick);
    std::optional<std::string> applicationOf(const std::optional<FocusSnapshot>& focus);
    FocusSnapshot lookAtFocus();
    void noteSecureField(int token);
    void noteUnreadFocus(int token);
    void noteFocusRead(int token, const FocusSnapshot& focus);
    void captureEnded(int generation, Seconds releasedAt, std::optional<FocusSnapshot> focus);
    void dumpCapture(const std::vector<float>& samples);
    void transcribe(std::shared_ptr<Run> run);
    void runProcessors(std::shared_ptr<Run> run, std::size_t next, Transcript transcript);
    void deliver(std::shared_ptr<Run> run, Transcript transcript);
    void transcriptionFailed(std::shared_ptr<Run> run, std::exception_ptr error);
    void removeSpool(const std::optional<std::filesystem::path>& spool);
    std::optional<std::filesystem::path> spoolSamples(const std::vector<float>& samples, bool secureField);
    void pollForQuit(Seconds deadline, std::function<void()> done);

    AudioCapture& m_capture;
    std::shared_ptr<Transcriber> m_transcriber;
    std::vector<std::shared_ptr<TranscriptProcessor>> m_processors;
    std::vector<DictationObserver*> m_observers;
    bool m_dumpWav;
    TextDelivery& m_delivery;
    DictationArchive* m_archive;
    std::function<TranscriptionContext()> m_context;
    Services m_services;

    State m_state = State::idle;
    int m_inFlight = 0;
    int m_generation = 0;
    std::optional<FocusSnapshot> m_focusAtStart;
    std::optional<MicrophoneChoice::Pick> m_lastPick; // the last microphone fallback announced
    std::optional<MainQueue::TimerID> m_handsFreeTimer;
    std::function<void()> m_awake; // ends the keep-awake activity; set while recording
    std::map<int, SaveReason> m_interrupted;
    std::set<int> m_transcribing;
    std::map<int, std::exception_ptr> m_startErrors;
    // Dictations (by generation, or the token of an armed key) for which a password field had
    // the focus at some moment after the key went down.
    std::set<int> m_secureFields;
    // Dictations (by generation, or the token of an armed key) whose focus could not be read
    // when the key went down: it may have been a password field.
    std::set<int> m_unreadFocus;
    struct Armed {
        int token;
        std::optional<FocusSnapshot> focus; // looked at once the microphone is starting
        std::chrono::nanoseconds pressedAt; // when the key went down (uptime)
    };
    std::optional<Armed> m_armed;

    std::shared_ptr<void> m_alive = std::make_shared<int>(0);
    SerialQueue m_captureQueue{"tovrin.dictation.capture"}; // last: joins before the rest goes
};

} // namespace tovrin
