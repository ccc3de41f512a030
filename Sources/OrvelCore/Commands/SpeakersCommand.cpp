#include "OrvelCore/Commands/SpeakersCommand.hpp"

#include <cstdio>
#include <stdexcept>

#include "OrvelCore/Commands/NotesCommand.hpp"
#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Processing/Diarizer.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"
#include "OrvelCore/Processing/MeetingFrames.hpp"
#include "OrvelCore/Processing/RecordingAudio.hpp"
#include "OrvelCore/Processing/SpeakerIdentification.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/WhisperTranscriber.hpp"

#include <chrono>
#include <thread>

namespace tovrin {
namespace {

void fail(MainQueue& queue, Completion<std::string> completion, std::exception_ptr error) {
    queue.post([completion = std::move(completion), error = std::move(error)] {
        completion(Result<std::string>::failure(error));
    });
}

// Runs `work` on a thread of its own and hands its outcome to `completion` on the main queue,
// unless the owner of `replies` went meanwhile (and may have taken the queue with it).
// The work and what it holds (the model, the tools) are let go before the outcome is posted:
// once the command has its answer and ends, the thread has nothing left but its own pass.
template <class T>
void inBackground(MainQueue& queue, const ReplyGate::Pass& replies, std::function<T()> work, Completion<T> completion) {
    std::thread([&queue, replies, work = std::move(work), completion = std::move(completion)]() mutable {
        auto outcome = std::make_shared<Result<T>>(Result<T>::capture(work));
        work = nullptr;
        replies.post(queue, [outcome, completion = std::move(completion)] { completion(std::move(*outcome)); });
    }).detach();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr std::string_view commandModel = "whisper-large-v3-turbo";

} // namespace

SpeakersCommand::TeamSettingsBox SpeakersCommand::team(const std::filesystem::path& settingsFile) {
    const SettingsStore store(settingsFile, [](const std::string& text) { Log::warning(text); });
    return {store.current().team};
}

SpeakerIdentification::Input SpeakersCommand::speakerInput(const RecordingInfo& info, const std::filesystem::path& media,
                                                          RecordingTranscript transcript, const TeamSettings& team,
                                                          const Tools& tools) {
    SpeakerIdentification::Input input;
    input.transcript = std::move(transcript);
    input.media = media;
    input.hasMicrophone = info.hasMicrophone;
    input.hasSystemAudio = info.hasSystemAudio;
    input.callApplication = MeetingApp::meetingName(info);
    input.ownNames = SpeakerIdentification::ownNames(team);
    if (input.callApplication && tools.attendees) {
        input.attendees = tools.attendees(info.createdAt, info.duration);
        Log::info("speakers command: " + std::to_string(input.attendees.size()) + " attendees from the calendar");
    }
    return input;
}

std::pair<RecordingInfo, std::filesystem::path> SpeakersCommand::recordAndMedia(const std::filesystem::path& folder) {
    const auto text = readFile(folder / "recording.json");
    if (!text) throw std::runtime_error("There is no recording.json in " + folder.string() + ".");
    RecordingInfo info = RecordingInfo::decode(*text);
    auto media = NotesCommand::mediaFile(folder, info);
    return {std::move(info), std::move(media)};
}

void SpeakersCommand::run(MainQueue& queue, ReplyGate::Pass replies, Tools tools, const std::string& recording,
                          const std::optional<std::string>& language, TeamSettingsBox team,
                          Completion<std::string> completion) {
    struct Run {
        RecordingInfo info;
        std::filesystem::path media;
        std::shared_ptr<WhisperTranscriber> transcriber;
        SpeakerIdentification::Input input;
        double transcribed = 0;
        Completion<std::string> completion;
    };
    try {
        auto run = std::make_shared<Run>();
        std::tie(run->info, run->media) = recordAndMedia(std::filesystem::absolute(recording));
        const auto model = ModelRegistry::find(commandModel);
        if (!model) throw std::runtime_error("No model " + std::string(commandModel));
        run->transcriber = WhisperTranscriber::make(
            {.mainQueue = queue, .engine = tools.speech, .hub = std::make_shared<const ModelHubClient>()}, *model);
        run->completion = std::move(completion);
        TranscriptionContext context;
        context.language = language ? language : run->info.language;

        const auto finish = [run](Result<std::string> outcome) {
            // The model is released before the answer is given.
            run->transcriber->unload(
                [run, outcome = std::move(outcome)](Result<void>) mutable { run->completion(std::move(outcome)); });
        };
        const auto label = [&queue, replies, tools, run, team, finish](Result<RecordingTranscript> transcript) {
            if (!transcript.ok()) return finish(Result<std::string>::failure(transcript.error()));
            inBackground<std::string>(
                queue, replies,
                [tools, run, team, transcript = std::move(transcript.value())]() mutable {
                    run->input = speakerInput(run->info, run->media, std::move(transcript), team.value, tools);
                    Diarizer diarizer(tools.diarization);
                    const SpeakerIdentification speakers(
                        SpeakerIdentification::Sources::of(tools.media, diarizer, &tools.text));
                    const auto started = std::chrono::steady_clock::now();
                    const RecordingTranscript labelled = speakers.identify(run->input);
                    char line[128];
                    std::snprintf(line, sizeof line, "speakers command: transcribed in %.0f s, speakers in %.1f s",
                                  run->transcribed, secondsSince(started));
                    Log::info(line);
                    return labelled.markdown(run->info.displayTitle());
                },
                finish);
        };
        // The sound is read from the file as the decode goes, so a long recording is never held whole.
        const auto started = std::chrono::steady_clock::now();
        run->transcriber->transcribeRecordingFrom(RecordingAudio(tools.media).speechAudio(run->media), context, {},
                                                  [run, started, label](Result<RecordingTranscript> transcript) {
                                                      run->transcribed = secondsSince(started);
                                                      label(std::move(transcript));
                                                  });
    } catch (...) {
        fail(queue, std::move(completion), std::current_exception());
    }
}

std::string TilesCommand::report(const std::vector<FrameReading>& readings, const std::vector<std::string>& people,
                                 double seconds, const std::string& callName) {
    char line[512];
    std::snprintf(line, sizeof line, "%d frames read in %.0f s · call: %s\n", static_cast<int>(readings.size()),
                  seconds, callName.c_str());
    std::string text = line;
    for (const std::string& person : people) {
        int onScreen = 0;
        int speaking = 0;
        for (const FrameReading& reading : readings) {
            bool shown = false;
            for (const TileLabel& tile : reading.labels)
                shown = shown || tile.name == person;
            onScreen += shown ? 1 : 0;
            speaking += TileLabel::soleSpeaker(reading.labels) == person ? 1 : 0;
        }
        text += "  " + person + ": on " + std::to_string(onScreen) + " frames, speaking on " +
                std::to_string(speaking) + "\n";
    }
    text += "timeline (who the call marks as speaking, by second):\n";
    std::optional<std::string> current;
    double runStart = 0;
    auto close = [&](double end) {
        text += "  " + clockText(runStart) + "–" + clockText(end) + " " + *current + "\n";
        current.reset();
    };
    for (const FrameReading& reading : readings) {
        const auto speaker = TileLabel::soleSpeaker(reading.labels);
        if (speaker && current == speaker) continue;
        if (current) close(reading.time);
        if (speaker) {
            current = speaker;
            runStart = reading.time;
        }
    }
    if (current) close(readings.back().time + 0.5);
    return text;
}

void TilesCommand::run(MainQueue& queue, ReplyGate::Pass replies, SpeakersCommand::Tools tools, const std::string& recording,
                       Completion<std::string> completion) {
    try {
        const auto [info, media] = SpeakersCommand::recordAndMedia(std::filesystem::absolute(recording));
        if (!std::filesystem::exists(media))
            throw std::runtime_error("The media file " + media.string() + " is missing.");
        const std::string callName = MeetingApp::meetingName(info).value_or("none");
        inBackground<std::string>(
            queue, replies,
            [tools, media = media, callName] {
                const auto started = std::chrono::steady_clock::now();
                const auto readings = FrameReading::unifyNames(MeetingFrames::readings(tools.media, media, tools.text));
                const auto people = FrameReading::personNames(readings);
                return report(readings, people, secondsSince(started), callName);
            },
            std::move(completion));
    } catch (...) {
        fail(queue, std::move(completion), std::current_exception());
    }
}

} // namespace tovrin
