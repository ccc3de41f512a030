#include "OrvelCore/Commands/SpeakersCommand.hpp"

#include <cstdio>
#include <stdexcept>

#include "OrvelCore/Commands/NotesCommand.hpp"
#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/SettingsStore.hpp"

namespace tovrin {
namespace {

void fail(MainQueue& queue, Completion<std::string> completion, std::exception_ptr error) {
    queue.post([completion = std::move(completion), error = std::move(error)] {
        completion(Result<std::string>::failure(error));
    });
}

} // namespace

SpeakersCommand::TeamSettingsBox SpeakersCommand::team(const std::filesystem::path& settingsFile) {
    const SettingsStore store(settingsFile, [](const std::string& text) { Log::warning(text); });
    return {store.current().team};
}

std::pair<RecordingInfo, std::filesystem::path> SpeakersCommand::recordAndMedia(const std::filesystem::path& folder) {
    const auto text = readFile(folder / "recording.json");
    if (!text) throw std::runtime_error("There is no recording.json in " + folder.string() + ".");
    RecordingInfo info = RecordingInfo::decode(*text);
    auto media = NotesCommand::mediaFile(folder, info);
    return {std::move(info), std::move(media)};
}

void SpeakersCommand::run(MainQueue& queue, const std::string& recording, const std::optional<std::string>&,
                          TeamSettingsBox, Completion<std::string> completion) {
    try {
        const auto [info, media] = recordAndMedia(std::filesystem::absolute(recording));
        if (!std::filesystem::exists(media))
            throw std::runtime_error("The media file " + media.string() + " is missing.");
        throw std::runtime_error("Transcribing a recording again with its speakers needs the transcription and "
                                 "speaker steps, which are not part of this build.");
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

void TilesCommand::run(MainQueue& queue, const std::string& recording, Completion<std::string> completion) {
    try {
        const auto [info, media] = SpeakersCommand::recordAndMedia(std::filesystem::absolute(recording));
        if (!std::filesystem::exists(media))
            throw std::runtime_error("The media file " + media.string() + " is missing.");
        throw std::runtime_error(
            "Reading a call's tiles needs the meeting frame reader, which is not part of this build.");
    } catch (...) {
        fail(queue, std::move(completion), std::current_exception());
    }
}

} // namespace tovrin
