#include "Support/SpeechFixtures.hpp"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "OrvelCore/Foundation/DetachedProcess.hpp"
#include "Support/ChildProcess.hpp"

namespace tovrin::SpeechFixtures {
namespace {

std::filesystem::path program(const char* name) {
    const auto found = findProgram(name);
    if (!found) throw std::runtime_error(std::string(name) + " is not installed");
    return *found;
}

} // namespace

Voice lowVoice() {
    return {"en-us+m3", 15, 160};
}
Voice highVoice() {
    return {"en-us+f3", 85, 170};
}

bool available() {
    return findProgram("espeak-ng") && findProgram("ffmpeg") && findProgram("ffprobe");
}

std::vector<float> speak(const std::string& text, const Voice& voice, const std::filesystem::path& scratch) {
    const auto wave = scratch / "speech.wav";
    const auto raw = scratch / "speech.f32";
    const auto spoken =
        ChildProcess::run(program("espeak-ng"), {"-v", voice.name, "-p", std::to_string(voice.pitch), "-s",
                                                 std::to_string(voice.wordsPerMinute), "-w", wave.string(), text});
    if (spoken.exitCode != 0) throw std::runtime_error("espeak-ng failed: " + spoken.error);
    ffmpeg({"-i", wave.string(), "-f", "f32le", "-ac", "1", "-ar", "16000", raw.string()});
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    std::filesystem::remove(wave);
    std::filesystem::remove(raw);
    return samples;
}

void writeRaw(const std::vector<float>& samples, const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void ffmpeg(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"-nostdin", "-y", "-loglevel", "error"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = ChildProcess::run(program("ffmpeg"), all, {}, std::chrono::seconds(120));
    if (result.exitCode != 0) throw std::runtime_error("ffmpeg failed: " + result.error);
}

std::string ffprobe(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"-v", "error"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = ChildProcess::run(program("ffprobe"), all);
    if (result.exitCode != 0) throw std::runtime_error("ffprobe failed: " + result.error);
    return result.output;
}

} // namespace tovrin::SpeechFixtures
