#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/LibraryListing.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Processing/LiveMeetingNotes.hpp"
#include "OrvelCore/Processing/LiveTranscript.hpp"
#include "OrvelCore/Processing/MemoryPressure.hpp"
#include "OrvelCore/Processing/NotesStage.hpp"
#include "OrvelCore/Processing/ProcessingTranscriber.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/LiveNotesSchedule.hpp"
#include "OrvelCore/Transcription/TranscriptionContext.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"

namespace tovrin {

// The post-recording queue: turns each stopped, recovered or redone recording into a
// transcript with speakers, notes and a title, one recording at a time, and records every
// stage in its recording.json and in the shared RecordingLive. It also owns the transcriber
// dedicated to recordings (loaded ahead of need, unloaded when no longer chosen or after half
// an hour idle under memory pressure) and, while a recording is made, its live transcription
// and live meeting.
//
// Main thread only. Work that blocks (reading a recording's sound, the speaker pass) runs on
// the queue's own worker queues and comes back through the main queue; transcribers and the
// notes stage complete on the main queue. Completions that arrive after the processor is gone
// are dropped. Recording ids and media names from records are used only as single names in
// the recordings folder.
class RecordingProcessor {
public:
    // How live work is started for a recording, as the queue decided it.
    struct LivePlan {
        enum class Engine { whisper, apple };
        Engine engine = Engine::whisper;
        std::shared_ptr<ProcessingTranscriber> transcriber; // the Whisper engine's
        TranscriptionContext context;
        std::optional<std::string> language; // the platform engine's
        bool liveNotes = false;
        LiveNotesSchedule schedule; // every duration 0 without live notes
        bool readCallFrames = false;
        std::vector<std::string> ownNames;
    };

    // The live work of one recording.
    struct LiveWork {
        std::shared_ptr<LiveTranscript> transcript;
        std::shared_ptr<LiveMeetingNotes> meeting;
        std::shared_ptr<void> handle; // what the recording controller keeps (the live meeting)
    };

    using Segments = std::vector<RecordingTranscript::Segment>;

    struct Services {
        MainQueue& mainQueue;
        Clock& clock;
        RecordingLibrary library;
        SettingsStore& settings;
        RecordingLive& live;
        UserDefaults& defaults;
        // The dictation transcriber, asked for at each use and never kept.
        std::function<std::shared_ptr<ProcessingTranscriber>()> transcriber;
        // The decoding context for recordings, taken fresh for each transcription.
        std::function<TranscriptionContext()> context;
        // A new transcriber for a recording model.
        std::function<std::shared_ptr<ProcessingTranscriber>(const TranscriptionModel& model)> makeTranscriber;
        // Whether a model's files are on the disk.
        std::function<bool(const TranscriptionModel& model)> isCached;
        // A catalogue entry by id.
        std::function<std::optional<TranscriptionModel>(const std::string& id)> findModel;
        // A media file's sound mixed to 16 kHz mono, read from the file at each pass so that a
        // long recording is never held whole; its reads block and throw when it cannot be read.
        std::function<std::shared_ptr<SpeechAudio>(const std::filesystem::path& media)> audio;
        // The speaker pass; blocks; never fails.
        std::function<RecordingTranscript(const SpeakerIdentification::Input& input)> identifySpeakers;
        std::shared_ptr<NotesStage> notes;
        // Capture and processing are allowed (the account gate of the application).
        std::function<bool()> allowsCapture = [] { return true; };
        // Attendees of the calendar meeting that overlaps a recording; waits for the calendar
        // store, so it is asked on the speaker pass's thread.
        std::function<std::vector<std::string>(Date start, double duration)> attendees;
        std::function<std::optional<std::string>()> accountFullName;
        // Starts live work; none when it cannot.
        std::function<std::optional<LiveWork>(const RecordingInfo& record, const LivePlan& plan,
                                              std::function<void(Segments)> onSegments)>
            startLive;
        // Whether the platform's live speech engine can run (never on Linux).
        std::function<bool()> platformSpeechAvailable = [] { return false; };
        // Probes the notes engines of a `summary` setting ahead of the first live notes.
        std::function<void(const std::string& summarySetting)> checkEngines;
        MemoryPressureSource memory;
        // The library as the start-up read it, for the launch's pass over it; none: read anew.
        std::weak_ptr<LibraryListing> startListing;
    };

    explicit RecordingProcessor(Services services);
    ~RecordingProcessor();
    RecordingProcessor(const RecordingProcessor&) = delete;
    RecordingProcessor& operator=(const RecordingProcessor&) = delete;

    // Callbacks, set by the owner.
    std::function<void()> onChange;
    std::function<void(const RecordingInfo& record)> onSummaryReady;
    std::function<void(const std::string& id, bool notesOnly)> onFinished;
    std::function<void(const std::string& id)> onTranscriptImproved;
    std::function<void(bool preparing)> onPreparingChange;

    // Queue.
    void enqueue(const std::string& id);
    void redo(const std::string& id);
    void redoNotes(const std::string& id);
    void resume();
    static bool needsProcessing(const RecordingInfo& record);

    // The recording model.
    void settingsChanged();
    void prepareModel(const std::string& reason);
    void startMaintenance();
    std::shared_ptr<ProcessingTranscriber> recordingTranscriber();
    MemoryPressure memoryPressure() const;
    void unloadIfNotChosen();
    void unloadIfIdle(MemoryPressure pressure, Date now);
    // The catalogue entry the settings choose for recordings; none means the dictation model.
    std::optional<TranscriptionModel> recordingModel(const std::string& setting,
                                                     const std::string& dictationModelID) const;
    static constexpr std::string_view compileSecondsKey = "recordingModelCompileSeconds";

    // Live work while recording.
    std::shared_ptr<void> startLive(const RecordingInfo& record, bool microphoneCaptured);
    void showLiveTranscript(const std::string& id);
    // Ends and forgets the live work of a recording that will not be processed (its recorder
    // failed, or nothing usable was written): the transcription is cancelled, the meeting stopped.
    void discardLive(const std::string& id);

    // "less than a minute left", "about %d min left", or none.
    static std::optional<std::string> timeLeftText(std::optional<double> seconds);

    // Why the transcript file could not be written, and what to do, for the transcript tab: a
    // full disk in words, any other failure with the system's own words for it.
    static std::string transcriptNotSavedText(const std::exception& error);

    // State, for the owner and the tests.
    bool isRunning() const { return m_running; }
    const std::optional<std::string>& currentID() const { return m_currentID; }
    const std::vector<std::string>& queued() const { return m_queue; }
    bool isImproving(const std::string& id) const { return m_improvements.count(id) > 0; }
    bool hasLive(const std::string& id) const { return m_lives.count(id) > 0 || m_meetings.count(id) > 0; }
    bool isLoading() const { return m_loading; }

private:
    struct Job;
    struct Improvement;

    std::optional<RecordingInfo> read(const std::string& id) const;
    bool queuedOrRunning(const std::string& id) const;
    std::filesystem::path folderOf(const std::string& id) const;
    void save(RecordingInfo record, bool transcriptNew = false);
    void markFinalReviewStarted(const std::string& id);

    void startNext();
    void process(const std::shared_ptr<Job>& job);
    void endJob(const std::shared_ptr<Job>& job);
    void transcriptStage(const std::shared_ptr<Job>& job);
    void quickTranscript(const std::shared_ptr<Job>& job, std::shared_ptr<ProcessingTranscriber> chosen);
    void liveTranscriptStep(const std::shared_ptr<Job>& job);
    void fileTranscript(const std::shared_ptr<Job>& job);
    void transcribeFile(std::shared_ptr<SpeechAudio> audio, const std::string& setting,
                        std::function<void(Segments)> onSegments,
                        Completion<std::pair<RecordingTranscript, std::string>> completion);
    void labelSpeakers(const std::shared_ptr<Job>& job, RecordingTranscript transcript);
    void writeTranscript(const std::shared_ptr<Job>& job, RecordingTranscript transcript);
    void transcriptionFailed(const std::shared_ptr<Job>& job, const std::string& description, const std::string& reason);
    void notesGate(const std::shared_ptr<Job>& job, std::optional<std::string> transcriptText);
    void notWritten(RecordingInfo& record, bool hasTranscript, const Settings& settings);
    std::function<void(Segments)> showSegments(const std::string& id);
    SpeakerIdentification::Input speakerInput(const RecordingInfo& record, RecordingTranscript transcript,
                                              bool hasMicrophone,
                                              std::optional<std::vector<FrameReading>> readings) const;
    // The speaker pass of `input` for the worker thread, with the attendees of `record`'s
    // calendar meeting when it is a call.
    std::function<RecordingTranscript()> speakerPass(SpeakerIdentification::Input input, const RecordingInfo& record) const;

    void transcriberNeedingLoad(Completion<std::shared_ptr<ProcessingTranscriber>> completion);
    void load(std::shared_ptr<ProcessingTranscriber> transcriber, std::string reason, Date start,
              std::optional<double> lastCompile);
    bool isIdle() const;
    void retireLater(std::shared_ptr<ProcessingTranscriber> transcriber);
    std::string dictationModelID();

    void startImprovement(const std::string& id, std::string chosenModel, std::string quickModel, std::string title,
                          Date start, std::function<void(Completion<RecordingTranscript>)> operation);
    void improveTranscript(const std::shared_ptr<Improvement>& improvement, Result<RecordingTranscript> outcome);
    void finishImprovement(const std::shared_ptr<Improvement>& improvement);
    std::string improvedMarkdown(const RecordingTranscript& transcript, const std::string& title,
                                 const std::optional<std::string>& previous) const;
    void transcribeMedia(const std::filesystem::path& media, std::shared_ptr<ProcessingTranscriber> transcriber,
                         TranscriptionContext context, Completion<RecordingTranscript> completion);
    // Runs `work` on a worker and hands its outcome to `completion` on the main queue.
    template <class T>
    void offMain(SerialQueue& queue, std::function<T()> work, Completion<T> completion);

    Services m_services;
    std::set<std::string> m_notesOnly;
    std::shared_ptr<ProcessingTranscriber> m_recordingTranscriber;
    bool m_loading = false;
    std::weak_ptr<ProcessingTranscriber> m_loadedModel;
    Date m_lastUsed;
    std::optional<MainQueue::TimerID> m_pressureTimer;
    std::map<std::string, std::shared_ptr<Improvement>> m_improvements;
    std::map<std::string, std::shared_ptr<LiveTranscript>> m_lives;
    std::map<std::string, std::shared_ptr<LiveMeetingNotes>> m_meetings;
    std::vector<std::string> m_queue;
    bool m_running = false;
    std::optional<std::string> m_currentID;

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialQueue m_jobWork{"tovrin.processing"};
    SerialQueue m_improvementWork{"tovrin.processing.improvement"};
};

} // namespace tovrin
