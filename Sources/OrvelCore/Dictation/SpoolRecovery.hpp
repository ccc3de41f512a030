#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Dictation/DictationArchive.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Transcription/Transcriber.hpp"
#include "OrvelCore/Transcription/TranscriptProcessor.hpp"
#include "OrvelCore/Transcription/TranscriptionContext.hpp"

namespace tovrin {

// Transcribes, at launch, the dictations whose spool files a crash, a forced quit or a failed
// transcription left behind, one after another and oldest first, and keeps each as a voice
// note marked recovered, so that no spoken words are lost. A file whose name says its words
// were meant for a password field is kept as such a dictation is (marked, titled with the mask)
// and passes no processor that sends text off this computer. Too short or wordless files are
// deleted. A file is renamed to count its attempt before it is transcribed, so one that makes
// the transcriber crash the program is set aside (as "<name>.failed") after three tries
// instead of crashing every launch; a file that cannot be read stays where it is; a recovered
// file is moved out of the way before it is kept, so it is never recovered twice.
namespace SpoolRecovery {

inline constexpr int attemptLimit = 3;
inline constexpr std::size_t shortestSamples = 8000; // 0.5 s

struct Inputs {
    std::vector<std::filesystem::path> files; // AudioSpool::leftovers, taken before any capture
    std::shared_ptr<Transcriber> transcriber;
    std::vector<std::shared_ptr<TranscriptProcessor>> processors; // the dictionary replacements
    DictationArchive& keeper;
    TranscriptionContext context;
    Clock& clock;
};

// How many times a spool file's name says it was tried (0 for a capture's own name).
int attempts(const std::filesystem::path& file);
// The name for one more attempt: "dictation-<ms>-<id>-a<n>.f32".
std::filesystem::path withAttempts(const std::filesystem::path& file, int attempts);

} // namespace SpoolRecovery

// Main thread; `done` gets the number of dictations saved, on the main queue, once the last
// file was handled.
void recoverSpooledDictations(SpoolRecovery::Inputs inputs, std::function<void(int saved)> done);

} // namespace tovrin
