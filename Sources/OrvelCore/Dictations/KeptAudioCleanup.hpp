#pragma once

#include <filesystem>
#include <functional>
#include <system_error>

#include "OrvelCore/Dictation/DictationArchive.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Dictations/VoiceNotes.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"

namespace tovrin {

// Moves a kept audio file; answers the error that stopped it.
using AudioMove = std::function<std::error_code(const std::filesystem::path& from, const std::filesystem::path& to)>;

// The removal of audio already kept, once the user has narrowed which audio stays and
// confirmed it. Whatever cannot be deleted stays a pending request, kept both in
// "audio-cleanup-pending.json" and under the user-defaults key "dictation.audioCleanupPending",
// and is retried at the next launch. Every run ends with `removed`, so that lists of
// dictations refresh. Main thread.
struct KeptAudioCleanup {
    static constexpr std::string_view defaultsKey = "dictation.audioCleanupPending";

    VoiceNotes notes;
    DictationHistory& history;
    std::filesystem::path pendingFile;
    UserDefaults& defaults;
    std::function<void()> removed;
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
    // How a voice note's audio is moved aside before it is deleted.
    AudioMove moveAudio = moveDictationAudio;

    void removeKeptAudio(bool voiceNotes, bool dictations);

    // Launch: runs a request left pending by an earlier run, if any.
    void retryPending();
};

// Removes the audio of the voice notes among `records` (all of the library when none),
// keeping their texts; answers how many lost their audio. A note whose audio `move` cannot
// set aside keeps it.
int removeVoiceNoteAudio(const VoiceNotes& notes, const std::optional<std::vector<RecordingInfo>>& records, Date now,
                         const AudioMove& move = moveDictationAudio);

} // namespace tovrin
