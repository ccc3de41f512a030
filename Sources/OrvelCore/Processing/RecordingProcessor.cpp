#include "OrvelCore/Processing/RecordingProcessor.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/SummaryFailureCodes.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Foundation/WholeNumber.hpp"
#include "OrvelCore/Notes/FinalSummaryPlanner.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/Transcription/LiveCallFrames.hpp"

namespace tovrin {
namespace {

using Stage = RecordingInfo::Stage;
using namespace std::chrono_literals;

constexpr auto launchDelay = 10s;
constexpr auto maintenanceInterval = 300s;
constexpr auto noticeDelay = 5s;
constexpr double rememberedCompile = 15;  // seconds; shorter loads are not remembered
constexpr double idleUnload = 1800;       // seconds without use before memory pressure unloads
constexpr double readingsPerSecond = 0.5; // call-frame readings handed to the speaker pass
constexpr double liveNotesStart = 180;
constexpr double liveNotesSpeech = 20;

bool pendingOrRunning(Stage stage) {
    return stage == Stage::pending || stage == Stage::running;
}

// The speaker pass never fails; should it throw all the same, the transcript stays unlabelled.
RecordingTranscript
identifyOrKeep(const std::function<RecordingTranscript(const SpeakerIdentification::Input&)>& identify,
               const SpeakerIdentification::Input& input) {
    try {
        return identify(input);
    } catch (const std::exception& error) {
        Log::warning(std::string("recording: could not tell the speakers apart: ") + error.what());
        return input.transcript;
    }
}

// Marks the notes to be written again from the start, in the record and, when the save
// works, in its file; the queue writes them either way.
void notesPending(RecordingLibrary& library, RecordingInfo& record) {
    record.summary = Stage::pending;
    record.finalReviewStarted.reset();
    try {
        library.save(record);
    } catch (const std::exception&) {
    }
}

// The media file's audio, its opening read once (off the main thread) so that a file that
// cannot be read fails before a transcriber is asked.
std::function<std::shared_ptr<SpeechAudio>()> openedAudio(
    const std::function<std::shared_ptr<SpeechAudio>(const std::filesystem::path&)>& audio,
    std::filesystem::path media) {
    return [audio, media = std::move(media)] {
        std::shared_ptr<SpeechAudio> opened = audio(media);
        opened->read([](std::span<const float>) { return false; });
        return opened;
    };
}

} // namespace

struct RecordingProcessor::Job {
    std::string id;
    RecordingInfo record;
    Settings settings;
    std::shared_ptr<LiveTranscript> live;
    std::shared_ptr<LiveMeetingNotes> meeting;
    std::shared_ptr<NotesStage::VisualContext> visual;
    std::filesystem::path media;
    Date stageStart{};
    std::shared_ptr<ProcessingTranscriber> recordingTranscriber;
    std::string transcriptModel;
    std::optional<std::string> improvementModel;
    // The improvement of a quick transcript, started once that transcript is saved.
    std::function<void()> pendingImprovement;
};

struct RecordingProcessor::Improvement {
    std::string id;
    std::string chosenModel;
    std::string quickModel;
    std::string title;
    Date start{};
};

template <class T>
void RecordingProcessor::offMain(SerialQueue& queue, std::function<T()> work, Completion<T> completion) {
    queue.post([&mainQueue = m_services.mainQueue, alive = std::weak_ptr(m_alive), work = std::move(work),
                completion = std::move(completion)]() mutable {
        auto outcome = std::make_shared<Result<T>>(Result<T>::capture(work));
        mainQueue.post([alive, outcome, completion = std::move(completion)] {
            if (!alive.expired()) completion(std::move(*outcome));
        });
    });
}

RecordingProcessor::RecordingProcessor(Services services)
    : m_services(std::move(services))
    , m_lastUsed(m_services.clock.now()) {}

RecordingProcessor::~RecordingProcessor() {
    m_alive.reset();
    if (m_pressureTimer) m_services.mainQueue.cancel(*m_pressureTimer);
}

// MARK: Records

std::filesystem::path RecordingProcessor::folderOf(const std::string& id) const {
    return m_services.library.folder(id);
}

std::optional<RecordingInfo> RecordingProcessor::read(const std::string& id) const {
    try {
        return m_services.library.load(id);
    } catch (const std::exception&) {
        return std::nullopt; // an id that is no single name has no record
    }
}

void RecordingProcessor::save(RecordingInfo record, bool transcriptNew) {
    if (const auto stored = read(record.id)) {
        record.keepEdits(*stored);
        // An improvement pass may have written a newer transcript meanwhile.
        if (!transcriptNew && record.transcript == Stage::done && stored->transcript == Stage::done) {
            record.transcriptModel = stored->transcriptModel;
            record.improvesWith = stored->improvesWith;
            record.language = stored->language;
        }
    }
    try {
        m_services.library.save(record);
    } catch (const std::exception& error) {
        Log::info(std::string("recording: cannot save recording.json: ") + error.what());
    }
    if (onChange) onChange();
}

void RecordingProcessor::markFinalReviewStarted(const std::string& id) {
    auto record = read(id);
    if (!record)
        throw std::filesystem::filesystem_error("no recording.json", folderOf(id),
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    record->finalReviewStarted = true;
    m_services.library.save(*record);
}

bool RecordingProcessor::needsProcessing(const RecordingInfo& record) {
    if (record.finalReviewStarted.value_or(false)) return false;
    return pendingOrRunning(record.transcript) || pendingOrRunning(record.summary);
}

std::optional<std::string> RecordingProcessor::timeLeftText(std::optional<double> seconds) {
    if (!seconds || std::isnan(*seconds)) return std::nullopt;
    if (*seconds < 60) return localized("less than a minute left");
    if (std::isinf(*seconds)) return std::nullopt;
    const auto minutes = roundedWithin(std::ceil(*seconds / 60));
    return localizedFormat("about %d min left", {std::to_string(minutes)});
}

// MARK: Queue

bool RecordingProcessor::queuedOrRunning(const std::string& id) const {
    return m_currentID == id || std::find(m_queue.begin(), m_queue.end(), id) != m_queue.end();
}

void RecordingProcessor::enqueue(const std::string& id) {
    if (m_services.allowsCapture && !m_services.allowsCapture()) return;
    if (queuedOrRunning(id)) return;
    // An interrupted final review is settled by `resume`; a record still being written is not ready.
    if (const auto record = read(id); record && (record->finalReviewStarted.value_or(false) || record->writing)) return;
    m_queue.push_back(id);
    startNext();
}

void RecordingProcessor::redo(const std::string& id) {
    if (queuedOrRunning(id)) return;
    m_notesOnly.erase(id);
    auto record = read(id);
    if (!record) return;
    record->transcript = Stage::pending;
    notesPending(m_services.library, *record);
    enqueue(id);
}

void RecordingProcessor::redoNotes(const std::string& id) {
    if (queuedOrRunning(id)) return;
    auto record = read(id);
    if (!record || record->transcript != Stage::done) {
        redo(id);
        return;
    }
    notesPending(m_services.library, *record);
    if (!queuedOrRunning(id)) m_notesOnly.insert(id);
    enqueue(id);
}

void RecordingProcessor::resume() {
    if (m_services.allowsCapture && !m_services.allowsCapture()) return;
    std::vector<RecordingInfo> records = LibraryListing::recordsOr(m_services.startListing, m_services.library);
    std::reverse(records.begin(), records.end()); // oldest first
    for (const RecordingInfo& record : records) {
        if (m_currentID == record.id || std::find(m_queue.begin(), m_queue.end(), record.id) != m_queue.end()) continue;
        std::error_code error;
        const bool hasSummary = std::filesystem::exists(folderOf(record.id) / "summary.md", error);
        if (const std::optional<RecordingInfo> settled = FinalSummaryPlanner::interruptedReview(record, hasSummary)) {
            save(*settled);
            continue;
        }
        if (needsProcessing(record)) enqueue(record.id);
    }

    const auto model = recordingModel(m_services.settings.current().recording.transcriptionModel, dictationModelID());
    if (!model || !m_services.isCached || !m_services.isCached(*model)) return;
    for (const RecordingInfo& record : records) {
        if (record.transcript != Stage::done || !record.improvesWith || !record.transcriptModel ||
            *record.transcriptModel == model->id)
            continue;
        prepareModel("resume");
        std::filesystem::path media;
        try {
            media = m_services.library.file(record.id, record.videoFile);
        } catch (const PathError&) {
            continue;
        }
        const std::string id = record.id;
        startImprovement(id, model->id, *record.transcriptModel, record.displayTitle(), m_services.clock.now(),
                         [this, alive = std::weak_ptr(m_alive), media](Completion<RecordingTranscript> completion) {
                             if (alive.expired()) return;
                             transcribeMedia(media, recordingTranscriber(), m_services.context(),
                                             std::move(completion));
                         });
    }
}

void RecordingProcessor::startNext() {
    if (m_running || m_queue.empty()) return;
    m_lastUsed = m_services.clock.now();
    m_running = true;
    const std::string id = m_queue.front();
    m_queue.erase(m_queue.begin());
    m_currentID = id;
    m_services.mainQueue.post([this, alive = std::weak_ptr(m_alive), id] {
        if (alive.expired()) return;
        auto job = std::make_shared<Job>();
        job->id = id;
        process(job);
    });
}

void RecordingProcessor::endJob(const std::shared_ptr<Job>& job) {
    if (job->visual) job->visual->cancel();
    m_services.live.end(job->id);
    if (onFinished) {
        const bool notesOnly = m_notesOnly.erase(job->id) > 0;
        onFinished(job->id, notesOnly);
    }
    m_currentID.reset();
    m_running = false;
    if (onChange) onChange();
    startNext();
}

void RecordingProcessor::process(const std::shared_ptr<Job>& job) {
    if (auto live = m_lives.find(job->id); live != m_lives.end()) {
        job->live = live->second;
        m_lives.erase(live);
    }
    if (auto meeting = m_meetings.find(job->id); meeting != m_meetings.end()) {
        job->meeting = meeting->second;
        m_meetings.erase(meeting);
    }
    auto record = read(job->id);
    if (!record) {
        if (job->live) job->live->cancel();
        if (job->meeting) job->meeting->stop();
        endJob(job);
        return;
    }
    job->record = *record;
    job->settings = m_services.settings.current();
    if (job->meeting) {
        if (auto frames = job->meeting->frames()) frames->stop();
    }
    try {
        job->media = m_services.library.file(job->record.id, job->record.videoFile);
    } catch (const PathError&) {
        job->media.clear(); // a media name outside the folder is never read
    }

    // Screen text is read beside the transcript for a screen recording whose notes are due.
    if (job->record.kind == RecordingInfo::Kind::screen && pendingOrRunning(job->record.summary) && m_services.notes &&
        !job->media.empty()) {
        job->visual = m_services.notes->startVisualContext(job->media, folderOf(job->id) / "visual-context.json");
    }

    if (!pendingOrRunning(job->record.transcript)) {
        std::optional<std::string> text;
        if (job->record.transcript == Stage::done) {
            try {
                text = readFile(folderOf(job->id) / "transcript.md");
            } catch (const std::exception&) {
            }
        }
        notesGate(job, std::move(text));
        return;
    }
    if (!job->settings.recording.transcribe || !job->record.hasMicrophone || job->media.empty()) {
        if (job->live) job->live->cancel();
        if (job->meeting) job->meeting->stop();
        job->record.transcript = Stage::skipped;
        job->record.summary = Stage::skipped;
        save(job->record);
        endJob(job);
        return;
    }

    job->record.transcript = Stage::running;
    m_services.live.begin(job->id, RecordingLive::Step::transcribing);
    if (job->meeting) {
        if (auto notes = job->meeting->notes()) m_services.live.setEarlyNotes(*notes, job->id);
    }
    if (job->live) m_services.live.addSegments(job->live->segments(), job->id);
    save(job->record);
    transcriptStage(job);
}

// MARK: Transcript stage

std::function<void(RecordingProcessor::Segments)> RecordingProcessor::showSegments(const std::string& id) {
    return [&mainQueue = m_services.mainQueue, &live = m_services.live, alive = std::weak_ptr(m_alive),
            id](Segments segments) {
        mainQueue.post([&live, alive, id, segments = std::move(segments)] {
            if (!alive.expired()) live.addSegments(segments, id);
        });
    };
}

void RecordingProcessor::transcriptStage(const std::shared_ptr<Job>& job) {
    job->stageStart = m_services.clock.now();
    job->recordingTranscriber = recordingTranscriber();
    job->transcriptModel = job->recordingTranscriber ? job->recordingTranscriber->modelID() : std::string();
    job->improvementModel.reset();

    if (job->live && !job->live->usesWhisper()) {
        liveTranscriptStep(job);
        return;
    }
    transcriberNeedingLoad(
        [this, alive = std::weak_ptr(m_alive), job](Result<std::shared_ptr<ProcessingTranscriber>> chosen) {
            if (alive.expired()) return;
            if (chosen.ok() && chosen.value()) {
                quickTranscript(job, chosen.value());
                return;
            }
            if (job->live) {
                liveTranscriptStep(job);
            } else {
                fileTranscript(job);
            }
        });
}

void RecordingProcessor::quickTranscript(const std::shared_ptr<Job>& job,
                                         std::shared_ptr<ProcessingTranscriber> chosen) {
    prepareModel("stop");
    const std::shared_ptr<ProcessingTranscriber> quick = m_services.transcriber();
    const auto fallBack = [this, job, chosen, quick](const std::string& description) {
        Log::warning("recording: quick transcript with " + quick->modelID() + " failed (" + description +
                     "); waiting for " + chosen->modelID());
        if (job->live) {
            liveTranscriptStep(job);
        } else {
            fileTranscript(job);
        }
    };
    const auto transcribe = [this, alive = std::weak_ptr(m_alive), job, chosen, quick,
                             fallBack](Result<std::shared_ptr<SpeechAudio>> audio) {
        if (alive.expired()) return;
        if (!audio.ok()) {
            fallBack(exceptionDescription(audio.error()));
            return;
        }
        quick->transcribeRecording(
            std::move(audio.value()), m_services.context(), showSegments(job->id),
            [this, alive, job, chosen, quick, fallBack](Result<RecordingTranscript> transcript) {
                if (alive.expired()) return;
                if (!transcript.ok()) {
                    fallBack(exceptionDescription(transcript.error()));
                    return;
                }
                Log::info("recording: " + chosen->modelID() + " still loading; transcribed with " + quick->modelID() +
                          " " + formatted("%.1f", secondsOf(m_services.clock.now() - job->stageStart)) +
                          " s after stop");
                std::function<void(Completion<RecordingTranscript>)> operation;
                if (job->live) {
                    operation = [live = job->live](Completion<RecordingTranscript> completion) {
                        live->finish(std::move(completion));
                    };
                } else {
                    operation = [this, alive, media = job->media, chosen,
                                 context = m_services.context()](Completion<RecordingTranscript> completion) {
                        if (alive.expired()) return;
                        transcribeMedia(media, chosen, context, std::move(completion));
                    };
                }
                // Started only once the quick transcript is saved, so that an improvement that
                // ends early never finds the record still running and gives up.
                job->pendingImprovement = [this, id = job->id, chosenID = chosen->modelID(), quickID = quick->modelID(),
                                           title = job->record.displayTitle(), finished = m_services.clock.now(),
                                           operation = std::move(operation)]() mutable {
                    startImprovement(id, chosenID, quickID, title, finished, std::move(operation));
                };
                job->transcriptModel = quick->modelID();
                job->improvementModel = chosen->modelID();
                labelSpeakers(job, std::move(transcript.value()));
            });
    };
    offMain<std::shared_ptr<SpeechAudio>>(m_jobWork, openedAudio(m_services.audio, job->media), transcribe);
}

void RecordingProcessor::liveTranscriptStep(const std::shared_ptr<Job>& job) {
    job->live->finish([this, alive = std::weak_ptr(m_alive), job](Result<RecordingTranscript> transcript) {
        if (alive.expired()) return;
        if (!transcript.ok()) {
            Log::warning("recording: live transcription failed (" + exceptionDescription(transcript.error()) +
                         "); transcribing the file");
            fileTranscript(job);
            return;
        }
        Log::info("recording: live transcript done " +
                  formatted("%.1f", secondsOf(m_services.clock.now() - job->stageStart)) + " s after stop · " +
                  std::to_string(job->live->windows()) + " windows, " + formatted("%.0f", job->live->decodeSeconds()) +
                  " s decoding");
        labelSpeakers(job, std::move(transcript.value()));
    });
}

void RecordingProcessor::fileTranscript(const std::shared_ptr<Job>& job) {
    offMain<std::shared_ptr<SpeechAudio>>(
        m_jobWork, openedAudio(m_services.audio, job->media),
        [this, alive = std::weak_ptr(m_alive), job](Result<std::shared_ptr<SpeechAudio>> audio) {
            if (alive.expired()) return;
            if (!audio.ok()) {
                transcriptionFailed(job, exceptionDescription(audio.error()), describeError(audio.error()));
                return;
            }
            transcribeFile(std::move(audio.value()), job->settings.recording.transcriptionModel,
                           showSegments(job->id),
                           [this, alive, job](Result<std::pair<RecordingTranscript, std::string>> outcome) {
                               if (alive.expired()) return;
                               if (!outcome.ok()) {
                                   transcriptionFailed(job, exceptionDescription(outcome.error()),
                                                       describeError(outcome.error()));
                                   return;
                               }
                               job->transcriptModel = outcome.value().second;
                               job->improvementModel.reset();
                               labelSpeakers(job, std::move(outcome.value().first));
                           });
        });
}

void RecordingProcessor::transcribeFile(std::shared_ptr<SpeechAudio> audio, const std::string& setting,
                                        std::function<void(Segments)> onSegments,
                                        Completion<std::pair<RecordingTranscript, std::string>> completion) {
    const std::shared_ptr<ProcessingTranscriber> dictation = m_services.transcriber();
    const auto model = recordingModel(setting, dictation->modelID());
    const auto withDictation = [this, dictation, onSegments, completion](std::shared_ptr<SpeechAudio> sound) {
        dictation->transcribeRecording(
            std::move(sound), m_services.context(), onSegments,
            [dictation, completion](Result<RecordingTranscript> transcript) {
                if (!transcript.ok()) {
                    completion(Result<std::pair<RecordingTranscript, std::string>>::failure(transcript.error()));
                    return;
                }
                completion(Result<std::pair<RecordingTranscript, std::string>>::success(
                    {std::move(transcript.value()), dictation->modelID()}));
            });
    };
    if (!model) {
        withDictation(std::move(audio));
        return;
    }
    const std::shared_ptr<ProcessingTranscriber> chosen = recordingTranscriber();
    chosen->transcribeRecording(audio, m_services.context(), onSegments,
                                [this, alive = std::weak_ptr(m_alive), chosen, dictation, modelID = model->id, audio,
                                 withDictation, completion](Result<RecordingTranscript> transcript) {
                                    if (alive.expired()) return;
                                    if (transcript.ok()) {
                                        completion(Result<std::pair<RecordingTranscript, std::string>>::success(
                                            {std::move(transcript.value()), modelID}));
                                        return;
                                    }
                                    Log::warning("recording: " + modelID + " unavailable (" +
                                                 exceptionDescription(transcript.error()) + "); transcribing with " +
                                                 dictation->modelID());
                                    if (m_recordingTranscriber == chosen) {
                                        m_recordingTranscriber.reset();
                                        m_loadedModel.reset();
                                    }
                                    withDictation(audio);
                                });
}

SpeakerIdentification::Input RecordingProcessor::speakerInput(const RecordingInfo& record,
                                                              RecordingTranscript transcript, bool hasMicrophone,
                                                              std::optional<std::vector<FrameReading>> readings) const {
    SpeakerIdentification::Input input;
    input.transcript = std::move(transcript);
    try {
        input.media = m_services.library.file(record.id, record.videoFile);
    } catch (const PathError&) {
    }
    input.hasMicrophone = hasMicrophone;
    input.hasSystemAudio = record.hasSystemAudio;
    input.callApplication = MeetingApp::meetingName(record);
    input.ownNames = SpeakerIdentification::ownNames(
        m_services.settings.current().team, m_services.accountFullName ? m_services.accountFullName() : std::nullopt);
    input.readings = std::move(readings);
    return input;
}

std::function<RecordingTranscript()> RecordingProcessor::speakerPass(SpeakerIdentification::Input input,
                                                                     const RecordingInfo& record) const {
    // The attendees are looked up off the main thread too: the calendar store may take
    // seconds to answer.
    auto attendees = input.callApplication ? m_services.attendees : nullptr;
    return [identify = m_services.identifySpeakers, attendees = std::move(attendees), start = record.createdAt,
            duration = record.duration, input = std::move(input)]() mutable {
        if (attendees) input.attendees = attendees(start, duration);
        return identifyOrKeep(identify, input);
    };
}

void RecordingProcessor::labelSpeakers(const std::shared_ptr<Job>& job, RecordingTranscript transcript) {
    if (!m_services.settings.current().recording.speakers || !m_services.identifySpeakers) {
        writeTranscript(job, std::move(transcript));
        return;
    }
    std::optional<std::vector<FrameReading>> readings;
    if (job->meeting) {
        if (auto frames = job->meeting->frames()) {
            auto taken = frames->readings();
            if (job->record.duration > 0 && double(taken.size()) >= job->record.duration * readingsPerSecond)
                readings = std::move(taken);
        }
    }
    SpeakerIdentification::Input input = speakerInput(job->record, std::move(transcript), true, std::move(readings));
    offMain<RecordingTranscript>(
        m_jobWork, speakerPass(std::move(input), job->record),
        [this, alive = std::weak_ptr(m_alive), job](Result<RecordingTranscript> labelled) {
            if (alive.expired()) return;
            writeTranscript(job, std::move(labelled.value()));
        });
}

void RecordingProcessor::writeTranscript(const std::shared_ptr<Job>& job, RecordingTranscript transcript) {
    const std::string markdown = transcript.markdown(job->record.displayTitle());
    try {
        RecordingLibrary::writePrivate(markdown, folderOf(job->id) / "transcript.md");
    } catch (const std::exception& error) {
        transcriptionFailed(job, error.what(), transcriptNotSavedText(error));
        return;
    }
    job->record.language = transcript.language;
    job->record.transcriptModel = job->transcriptModel;
    job->record.improvesWith = job->improvementModel;
    job->record.transcript = Stage::done;
    Log::info("recording: transcribed " + clockText(job->record.duration) + " in " +
              std::to_string(static_cast<long>(secondsOf(m_services.clock.now() - job->stageStart))) + " s · " +
              std::to_string(transcript.segments.size()) + " segments");
    if (transcript.segments.empty()) job->record.summary = Stage::skipped;
    save(job->record);
    if (auto improvement = std::move(job->pendingImprovement)) improvement();
    notesGate(job, markdown);
}

std::string RecordingProcessor::transcriptNotSavedText(const std::exception& error) {
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    const bool full = system && (system->code() == std::errc::no_space_on_device ||
                                 system->code() == std::error_code(EDQUOT, std::generic_category()));
    if (full) {
        return localized("The transcript couldn’t be saved because the disk is full. Free some space on the disk "
                         "that holds the recordings, then click Redo.");
    }
    return localizedFormat("The transcript couldn’t be saved: %@. Click Redo to try again.",
                           {system ? system->code().message() : std::string(error.what())});
}

void RecordingProcessor::transcriptionFailed(const std::shared_ptr<Job>& job, const std::string& description,
                                             const std::string& reason) {
    Log::info("recording: transcription failed: " + description);
    if (job->pendingImprovement) {
        // Nothing to improve: the quick transcript was not kept.
        job->pendingImprovement = nullptr;
        job->improvementModel.reset();
        if (job->live) job->live->cancel();
    }
    job->record.transcript = Stage::failed;
    job->record.summary = Stage::skipped;
    // Why there are no notes is why there is no transcript; the transcript area shows it.
    job->record.summaryFailure = reason;
    job->record.summaryFailureCode = std::string(noTranscriptCode);
    save(job->record);
    notesGate(job, std::nullopt);
}

// MARK: Notes gate

void RecordingProcessor::notesGate(const std::shared_ptr<Job>& job, std::optional<std::string> transcriptText) {
    if (!pendingOrRunning(job->record.summary)) {
        if (job->meeting) job->meeting->stop();
        endJob(job);
        return;
    }
    std::error_code error;
    const bool summaryExisted = std::filesystem::exists(folderOf(job->id) / "summary.md", error);
    const Settings settings = m_services.settings.current();
    const bool canWrite = transcriptText && m_services.notes && m_services.notes->canWrite(settings);
    if (!canWrite) {
        if (job->meeting) job->meeting->stop();
        job->record.summary = summaryExisted ? Stage::done : Stage::skipped;
        notWritten(job->record, transcriptText.has_value(), settings);
        save(job->record);
        endJob(job);
        return;
    }

    job->record.summary = Stage::running;
    job->record.summaryFailure.reset();
    job->record.summaryFailureCode.reset();
    m_services.live.begin(job->id, RecordingLive::Step::summarizing);
    save(job->record);
    if (job->meeting) {
        if (auto notes = job->meeting->notes()) m_services.live.setSummary(*notes, job->id);
    }

    NotesStage::Job notesJob{job->record, std::move(*transcriptText), settings, summaryExisted, job->visual,
                             job->meeting};
    job->visual.reset(); // the stage owns it now
    const auto alive = std::weak_ptr(m_alive);
    NotesStage::Host host{
        [this, alive](RecordingInfo record) {
            if (!alive.expired()) save(std::move(record));
        },
        [this, alive](const std::string& id) {
            if (alive.expired()) throw CancellationError();
            markFinalReviewStarted(id);
        },
        [this, alive](const RecordingInfo& record) {
            if (!alive.expired() && onSummaryReady) onSummaryReady(record);
        },
        [alive] { return alive.expired(); },
    };
    m_services.notes->run(std::move(notesJob), std::move(host), [this, alive, job](Result<void>) {
        if (!alive.expired()) endJob(job);
    });
}

// Why a record gets no notes, kept beside the skipped stage so the notes area says so rather
// than that nothing was said; an engine that cannot be used is also logged, since the user
// may have asked for the notes by hand.
void RecordingProcessor::notWritten(RecordingInfo& record, bool hasTranscript, const Settings& settings) {
    record.summaryFailure.reset();
    record.summaryFailureCode.reset();
    if (!hasTranscript) {
        record.summaryFailureCode = std::string(noTranscriptCode);
        return;
    }
    if (!m_services.notes) return;
    const NotesStage::Unavailable why = m_services.notes->unavailable(settings);
    record.summaryFailureCode = std::string(why.code);
    if (why.reason.empty()) return;
    record.summaryFailure = localized(why.reason);
    Log::warning("summary: notes not written for " + record.id + ": " + why.reason);
}

// MARK: Recording model

std::string RecordingProcessor::dictationModelID() {
    const auto dictation = m_services.transcriber ? m_services.transcriber() : nullptr;
    return dictation ? dictation->modelID() : std::string();
}

std::optional<TranscriptionModel> RecordingProcessor::recordingModel(const std::string& setting,
                                                                     const std::string& dictationModelID) const {
    const std::string id = trimmed(setting);
    if (id.empty() || id == "same" || id == dictationModelID) return std::nullopt;
    auto model = m_services.findModel ? m_services.findModel(id) : std::nullopt;
    if (!model) {
        Log::warning("recording.transcriptionModel: unknown model \"" + id + "\"; using the dictation model");
        return std::nullopt;
    }
    return model;
}

std::shared_ptr<ProcessingTranscriber> RecordingProcessor::recordingTranscriber() {
    const std::shared_ptr<ProcessingTranscriber> dictation = m_services.transcriber();
    const auto model = recordingModel(m_services.settings.current().recording.transcriptionModel, dictation->modelID());
    if (!model) return dictation;
    if (m_recordingTranscriber && m_recordingTranscriber->modelID() == model->id) return m_recordingTranscriber;
    if (m_recordingTranscriber) retireLater(m_recordingTranscriber);
    m_recordingTranscriber = m_services.makeTranscriber(*model);
    return m_recordingTranscriber;
}

void RecordingProcessor::retireLater(std::shared_ptr<ProcessingTranscriber> transcriber) {
    m_services.mainQueue.post([transcriber] { transcriber->retire([transcriber](Result<void>) {}); });
}

void RecordingProcessor::prepareModel(const std::string& reason) {
    m_lastUsed = m_services.clock.now();
    if (!m_services.settings.current().recording.transcribe || m_loading) return;
    const std::shared_ptr<ProcessingTranscriber> transcriber = recordingTranscriber();
    // The dictation transcriber comes in a new handle at each ask, so a loaded engine, not the
    // handle, says that nothing is left to load.
    if (!transcriber || m_loadedModel.lock() == transcriber || transcriber->isLoaded()) return;
    const auto model = m_services.findModel ? m_services.findModel(transcriber->modelID()) : std::nullopt;
    if (!model || !m_services.isCached || !m_services.isCached(*model)) return; // preparation never downloads
    std::optional<double> lastCompile;
    if (const auto stored = m_services.defaults.value(compileSecondsKey); stored && stored->is_number())
        lastCompile = stored->get<double>();
    m_loading = true;
    load(transcriber, reason, m_services.clock.now(), lastCompile);
}

void RecordingProcessor::load(std::shared_ptr<ProcessingTranscriber> transcriber, std::string reason, Date start,
                              std::optional<double> lastCompile) {
    const auto alive = std::weak_ptr(m_alive);
    auto noticeShown = std::make_shared<bool>(false);
    const MainQueue::TimerID notice =
        m_services.mainQueue.after(noticeDelay, [this, alive, start, lastCompile, noticeShown] {
            if (alive.expired() || !m_loading) return;
            *noticeShown = true;
            m_services.live.setPreparation(RecordingLive::Preparation{start, lastCompile});
            if (onPreparingChange) onPreparingChange(true);
        });
    transcriber->warmUp([this, alive, transcriber, reason, start, notice, noticeShown](Result<void> outcome) {
        if (alive.expired()) return;
        m_services.mainQueue.cancel(notice);
        const bool loaded = transcriber->isLoaded();
        const double elapsed = secondsOf(m_services.clock.now() - start);
        m_loading = false;
        if (m_services.live.preparing()) {
            m_services.live.setPreparation(std::nullopt);
            if (onPreparingChange) onPreparingChange(false);
        }
        if (!outcome.ok()) {
            Log::warning("recording: could not load " + transcriber->modelID() + ": " +
                         exceptionDescription(outcome.error()));
        } else if (loaded) {
            m_loadedModel = transcriber;
            if (elapsed >= rememberedCompile) m_services.defaults.set(compileSecondsKey, elapsed);
            Log::info("recording: " + transcriber->modelID() + " ready in " + formatted("%.1f", elapsed) + " s (" +
                      reason + ")");
        }
        // Another model chosen meanwhile loads next; the same model in a new handle does not.
        if (recordingTranscriber()->modelID() != transcriber->modelID()) prepareModel(reason);
    });
}

void RecordingProcessor::startMaintenance() {
    m_services.mainQueue.after(launchDelay, [this, alive = std::weak_ptr(m_alive)] {
        if (!alive.expired()) prepareModel("launch");
    });
    m_pressureTimer = m_services.mainQueue.every(maintenanceInterval, [this, alive = std::weak_ptr(m_alive)] {
        if (alive.expired()) return;
        unloadIfNotChosen();
        unloadIfIdle(memoryPressure(), m_services.clock.now());
    });
}

bool RecordingProcessor::isIdle() const {
    return !m_running && m_queue.empty() && m_lives.empty() && m_improvements.empty() && !m_loading;
}

void RecordingProcessor::unloadIfNotChosen() {
    if (!m_recordingTranscriber || !isIdle()) return;
    const auto& recording = m_services.settings.current().recording;
    const auto model = recordingModel(recording.transcriptionModel, dictationModelID());
    if (recording.transcribe && model && model->id == m_recordingTranscriber->modelID()) return;
    const std::string id = m_recordingTranscriber->modelID();
    retireLater(std::move(m_recordingTranscriber));
    m_recordingTranscriber.reset();
    m_loadedModel.reset();
    Log::info("recording: unloaded " + id + ", no longer chosen");
}

void RecordingProcessor::unloadIfIdle(MemoryPressure pressure, Date now) {
    const double idle = secondsOf(now - m_lastUsed);
    if (!m_recordingTranscriber || !isIdle() || pressure == MemoryPressure::normal || idle < idleUnload) return;
    const std::string id = m_recordingTranscriber->modelID();
    retireLater(std::move(m_recordingTranscriber));
    m_recordingTranscriber.reset();
    m_loadedModel.reset();
    Log::info("recording: unloaded " + id + " after " + std::to_string(static_cast<long>(idle / 60)) +
              " idle minutes under memory pressure");
}

MemoryPressure RecordingProcessor::memoryPressure() const {
    return m_services.memory.read();
}

void RecordingProcessor::settingsChanged() {
    unloadIfNotChosen();
    if (!m_running && m_queue.empty() && m_lives.empty() && m_improvements.empty()) prepareModel("settings");
}

void RecordingProcessor::transcriberNeedingLoad(Completion<std::shared_ptr<ProcessingTranscriber>> completion) {
    const auto none = [&] { completion(Result<std::shared_ptr<ProcessingTranscriber>>::success(nullptr)); };
    if (!recordingModel(m_services.settings.current().recording.transcriptionModel, dictationModelID())) return none();
    const std::shared_ptr<ProcessingTranscriber> transcriber = recordingTranscriber();
    const auto model = m_services.findModel ? m_services.findModel(transcriber->modelID()) : std::nullopt;
    if (!model || !m_services.isCached || !m_services.isCached(*model)) return none();
    // The loaded state is read off the main thread, where the transcriber answers it.
    offMain<std::shared_ptr<ProcessingTranscriber>>(
        m_jobWork, [transcriber] { return transcriber->isLoaded() ? nullptr : transcriber; }, std::move(completion));
}

// MARK: Live work

std::shared_ptr<void> RecordingProcessor::startLive(const RecordingInfo& record, bool microphoneCaptured) {
    const Settings settings = m_services.settings.current();
    const RecordingSettings& recording = settings.recording;
    if (!recording.transcribe || !microphoneCaptured) return nullptr;
    // The engines are probed so that the notes after the stop find them ready, live or not.
    if (m_services.checkEngines) m_services.checkEngines(recording.summary);
    if (recording.liveTranscription == "off" || !m_services.startLive) return nullptr;

    LivePlan plan;
    plan.context = m_services.context();
    const std::shared_ptr<ProcessingTranscriber> transcriber = recordingTranscriber();
    const auto model = m_services.findModel ? m_services.findModel(transcriber->modelID()) : std::nullopt;
    const bool onDisk = !model || (m_services.isCached && m_services.isCached(*model));
    const bool platform = m_services.platformSpeechAvailable && m_services.platformSpeechAvailable();
    const bool hasLanguage = plan.context.language.has_value();
    bool usePlatform = false;
    if (recording.liveTranscription == "apple") {
        usePlatform = platform && hasLanguage;
    } else if (recording.liveTranscription != "whisper") {
        usePlatform = platform && !onDisk && hasLanguage;
    }
    if (usePlatform) {
        plan.engine = LivePlan::Engine::apple;
        plan.language = plan.context.language;
        if (!onDisk) transcriber->warmUp([transcriber](Result<void>) {});
    } else {
        prepareModel("recording");
        plan.engine = LivePlan::Engine::whisper;
        plan.transcriber = transcriber;
    }

    const bool audioOnly = record.kind == RecordingInfo::Kind::audio;
    plan.liveNotes = m_services.notes && m_services.notes->canWrite(settings) && recording.summary != "off" &&
                     (audioOnly ? recording.liveNotesAudio : recording.liveNotes);
    plan.readCallFrames = recording.speakers && MeetingApp::meetingName(record).has_value();
    plan.ownNames = SpeakerIdentification::ownNames(
        settings.team, m_services.accountFullName ? m_services.accountFullName() : std::nullopt);
    if (plan.liveNotes) {
        plan.schedule = LiveNotesSchedule(double(recording.liveNotesMinutes) * 60, liveNotesStart, liveNotesSpeech);
    } else {
        plan.schedule = LiveNotesSchedule(0, 0, 0);
    }

    auto work = m_services.startLive(record, plan, showSegments(record.id));
    if (!work) return nullptr;
    if (work->transcript) {
        m_lives[record.id] = work->transcript;
        Log::info("recording: transcribing live with " + work->transcript->engineName());
    }
    if (work->meeting) m_meetings[record.id] = work->meeting;
    if (plan.liveNotes)
        Log::info("recording: notes written every " + std::to_string(recording.liveNotesMinutes) +
                  " minutes of new speech");
    return work->handle;
}

void RecordingProcessor::showLiveTranscript(const std::string& id) {
    if (const auto live = m_lives.find(id); live != m_lives.end())
        m_services.live.addSegments(live->second->segments(), id);
}

void RecordingProcessor::discardLive(const std::string& id) {
    if (const auto live = m_lives.find(id); live != m_lives.end()) {
        const std::shared_ptr<LiveTranscript> transcript = live->second;
        m_lives.erase(live);
        transcript->cancel();
    }
    if (const auto meeting = m_meetings.find(id); meeting != m_meetings.end()) {
        const std::shared_ptr<LiveMeetingNotes> notes = meeting->second;
        m_meetings.erase(meeting);
        notes->stop();
    }
}

// MARK: Improvement pass

void RecordingProcessor::transcribeMedia(const std::filesystem::path& media,
                                         std::shared_ptr<ProcessingTranscriber> transcriber,
                                         TranscriptionContext context, Completion<RecordingTranscript> completion) {
    offMain<std::shared_ptr<SpeechAudio>>(
        m_improvementWork, openedAudio(m_services.audio, media),
        [transcriber, context = std::move(context),
         completion = std::move(completion)](Result<std::shared_ptr<SpeechAudio>> audio) mutable {
            if (!audio.ok()) {
                completion(Result<RecordingTranscript>::failure(audio.error()));
                return;
            }
            transcriber->transcribeRecording(std::move(audio.value()), std::move(context), {}, std::move(completion));
        });
}

void RecordingProcessor::startImprovement(const std::string& id, std::string chosenModel, std::string quickModel,
                                          std::string title, Date start,
                                          std::function<void(Completion<RecordingTranscript>)> operation) {
    auto improvement = std::make_shared<Improvement>(
        Improvement{id, std::move(chosenModel), std::move(quickModel), std::move(title), start});
    m_services.live.setImproving(id, true);
    m_improvements[id] = improvement;
    m_services.mainQueue.post([this, alive = std::weak_ptr(m_alive), improvement, operation = std::move(operation)] {
        if (alive.expired()) return;
        operation([this, alive, improvement](Result<RecordingTranscript> outcome) {
            if (!alive.expired()) improveTranscript(improvement, std::move(outcome));
        });
    });
}

void RecordingProcessor::finishImprovement(const std::shared_ptr<Improvement>& improvement) {
    // A later pass for the same recording may have taken this one's place; it is still running.
    const auto entry = m_improvements.find(improvement->id);
    if (entry == m_improvements.end() || entry->second != improvement) return;
    m_improvements.erase(entry);
    m_services.live.setImproving(improvement->id, false);
}

void RecordingProcessor::improveTranscript(const std::shared_ptr<Improvement>& improvement,
                                           Result<RecordingTranscript> outcome) {
    const std::string& id = improvement->id;
    const auto stillQuick = [improvement](const std::optional<RecordingInfo>& record) {
        return record && record->transcript == Stage::done && record->transcriptModel == improvement->quickModel &&
               record->improvesWith.has_value();
    };
    if (!outcome.ok()) {
        Log::warning("recording: " + improvement->chosenModel +
                     " could not improve the transcript: " + exceptionDescription(outcome.error()));
        m_lastUsed = m_services.clock.now();
        finishImprovement(improvement);
        return;
    }
    m_lastUsed = m_services.clock.now();
    const auto record = read(id);
    if (!stillQuick(record)) {
        finishImprovement(improvement);
        return;
    }
    RecordingTranscript transcript = std::move(outcome.value());

    const auto afterSpeakers = [this, alive = std::weak_ptr(m_alive), improvement,
                                stillQuick](RecordingTranscript labelled) {
        if (alive.expired()) return;
        const std::string& recordID = improvement->id;
        auto current = read(recordID);
        if (!stillQuick(current)) {
            finishImprovement(improvement);
            return;
        }
        current->improvesWith.reset();
        if (labelled.segments.empty()) {
            save(*current, true);
            finishImprovement(improvement);
            return;
        }
        const auto file = folderOf(recordID) / "transcript.md";
        std::optional<std::string> previous;
        try {
            previous = readFile(file);
        } catch (const std::exception&) {
        }
        try {
            RecordingLibrary::writePrivate(improvedMarkdown(labelled, improvement->title, previous), file);
        } catch (const std::exception& error) {
            Log::warning(std::string("recording: could not write the improved transcript: ") + error.what());
            finishImprovement(improvement);
            return;
        }
        current->transcriptModel = improvement->chosenModel;
        if (labelled.language) current->language = labelled.language;
        const Stage summary = current->summary;
        save(*current, true);
        if (onTranscriptImproved) onTranscriptImproved(recordID);
        if (summary == Stage::skipped) redoNotes(recordID);
        Log::info("recording: transcript improved with " + improvement->chosenModel + " " +
                  std::to_string(static_cast<long>(secondsOf(m_services.clock.now() - improvement->start))) +
                  " s after the quick one · " + std::to_string(labelled.segments.size()) + " segments");
        finishImprovement(improvement);
    };

    if (transcript.segments.empty() || !m_services.settings.current().recording.speakers ||
        !m_services.identifySpeakers) {
        afterSpeakers(std::move(transcript));
        return;
    }
    SpeakerIdentification::Input input =
        speakerInput(*record, std::move(transcript), record->hasMicrophone, std::nullopt);
    offMain<RecordingTranscript>(
        m_improvementWork, speakerPass(std::move(input), *record),
        [afterSpeakers](Result<RecordingTranscript> labelled) { afterSpeakers(std::move(labelled.value())); });
}

std::string RecordingProcessor::improvedMarkdown(const RecordingTranscript& transcript, const std::string& title,
                                                 const std::optional<std::string>& previous) const {
    std::string rendering = transcript.markdown(title);
    if (!previous || !transcript.roster) return rendering;
    const auto marked = SpeakerLabels::markedSpeakers(*previous);
    if (!marked) return rendering;
    const SpeakerRoster& fresh = *transcript.roster;
    if (fresh.me.has_value() != marked->me.has_value() || fresh.others.size() != marked->others.size())
        return rendering;
    const std::vector<std::string> newLabels = fresh.labels();
    const std::vector<std::string> oldLabels = marked->labels();
    for (std::size_t index = 0; index < newLabels.size() && index < oldLabels.size(); ++index) {
        if (newLabels[index] != oldLabels[index])
            rendering = SpeakerLabels::renameInTranscript(newLabels[index], oldLabels[index], rendering);
    }
    return rendering;
}

} // namespace tovrin
