#include "OrvelCore/Dictations/KeptAudioCleanup.hpp"

#include <system_error>

#include "OrvelCore/Dictation/DictationArchive.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"

namespace tovrin {

namespace fs = std::filesystem;

namespace {

struct Pending {
    bool voiceNotes = false;
    bool dictations = false;
};

// An object of Boolean values; none for anything else (an array, a number, non-Booleans).
std::optional<Pending> pendingOf(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    Pending pending;
    for (const auto& [key, flag] : value.items()) {
        if (!flag.is_boolean()) return std::nullopt;
        if (key == "voiceNotes") pending.voiceNotes = flag.get<bool>();
        if (key == "dictations") pending.dictations = flag.get<bool>();
    }
    return pending;
}

} // namespace

int removeVoiceNoteAudio(const VoiceNotes& notes, const std::optional<std::vector<RecordingInfo>>& records, Date now,
                         const AudioMove& move) {
    const auto all = records ? *records : notes.library.all();
    notes.settleStagedAudio(&all, false, true, now);
    int count = 0;
    for (const auto& listed : all) {
        if (listed.kind != RecordingInfo::Kind::voiceNote || listed.videoFile.empty()) continue;
        if (!Paths::isSingleComponent(listed.videoFile)) {
            Log::info("voice note: an audio name that is not a plain file name was left alone");
            continue;
        }
        fs::path folder;
        try {
            folder = notes.library.folder(listed.id);
        } catch (const std::exception&) {
            continue;
        }
        const auto audio = folder / listed.videoFile;
        const auto staged = folder / (".deleting-" + listed.videoFile);
        std::error_code error;
        if (Paths::fileType(audio)) {
            error = move(audio, staged);
            if (error) continue;
        }
        RecordingInfo record = listed;
        record.videoFile.clear();
        record.bytes = 0;
        try {
            notes.library.save(record);
        } catch (const std::exception&) {
            error = moveDictationAudio(staged, audio);
            Log::info("voice note: " + listed.videoFile + " kept; its recording.json can't be written");
            continue;
        }
        if (!removeDictationAudio(staged)) Log::info("voice note: staged audio left for the next pass");
        fs::remove(folder / "waveform.json", error);
        ++count;
    }
    return count;
}

void KeptAudioCleanup::removeKeptAudio(bool voiceNotes, bool dictations) {
    bool voiceNotesRemain = false;
    if (voiceNotes) {
        removeVoiceNoteAudio(notes, std::nullopt, now(), moveAudio);
        if (dictations) history.removeAllAudio();
        for (const auto& record : notes.library.all()) {
            if (record.kind == RecordingInfo::Kind::voiceNote && !record.videoFile.empty()) voiceNotesRemain = true;
        }
    } else if (dictations) {
        history.removeAllAudio();
    }
    const bool dictationsRemain = dictations && history.keptAudioCount() > 0;

    if (!voiceNotesRemain && !dictationsRemain) {
        std::error_code ignored;
        fs::remove(pendingFile, ignored);
        defaults.remove(defaultsKey);
        Log::info("dictation audio: deleted after confirmation");
    } else {
        const Json pending{{"voiceNotes", voiceNotesRemain}, {"dictations", dictationsRemain}};
        defaults.set(defaultsKey, pending);
        bool written = true;
        try {
            // A link at the name is replaced, never written through.
            writeFileAtomically(pendingFile, writeJson(pending, JsonFormat::compact()));
        } catch (const std::exception&) {
            written = false;
            // An older request left in the file would outrank the defaults at the next launch.
            std::error_code ignored;
            fs::remove(pendingFile, ignored);
        }
        Log::info(std::string("dictation audio: some couldn't be deleted; retried at launch") +
                  (written ? "" : " (kept in defaults only)"));
    }
    if (removed) removed();
}

void KeptAudioCleanup::retryPending() {
    std::optional<Pending> fromFile;
    try {
        if (const auto bytes = readFile(pendingFile, {.followLinks = false, .largest = 4096})) {
            fromFile = pendingOf(json::parse(*bytes));
        }
    } catch (const std::exception&) {
    }
    std::optional<Pending> fromDefaults;
    if (const auto value = defaults.value(defaultsKey)) fromDefaults = pendingOf(*value);
    if (!fromFile && !fromDefaults) return;
    // Both are written together; when they differ, a write of one failed, and what either
    // still asks for is retried.
    const Pending file = fromFile.value_or(Pending{});
    const Pending kept = fromDefaults.value_or(Pending{});
    removeKeptAudio(file.voiceNotes || kept.voiceNotes, file.dictations || kept.dictations);
}

} // namespace tovrin
