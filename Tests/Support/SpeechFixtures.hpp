#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// Speech and media files made at test time: espeak-ng speaks, the ffmpeg command line
// converts and muxes. Nothing is downloaded. Tests skip when either program is missing.
namespace SpeechFixtures {

struct Voice {
    std::string name; // an espeak-ng voice with its variant, such as "en-us+m3"
    int pitch = 50;   // 0 to 99
    int wordsPerMinute = 160;
};

// A low male voice and a high female voice, clearly different to any listener.
Voice lowVoice();
Voice highVoice();

// True when espeak-ng and ffmpeg can be run.
bool available();

// The text spoken by `voice` as 16 kHz mono float samples; throws std::runtime_error.
std::vector<float> speak(const std::string& text, const Voice& voice, const std::filesystem::path& scratch);

// Writes samples as raw 32-bit float little-endian, the input `ffmpeg -f f32le` reads.
void writeRaw(const std::vector<float>& samples, const std::filesystem::path& file);

// Runs ffmpeg with `arguments` (after "-nostdin -y -loglevel error"); throws with its error
// output when it fails.
void ffmpeg(const std::vector<std::string>& arguments);

// Runs ffprobe and returns its standard output.
std::string ffprobe(const std::vector<std::string>& arguments);

} // namespace SpeechFixtures
} // namespace tovrin
