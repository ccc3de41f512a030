#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"

namespace tovrin::capturetest {

// Why a sound test cannot run here, or none when the sandbox's sound server is up.
std::optional<std::string> missingSound();
// Why a screen test cannot run here, or none when the sandbox's display and sound are up.
std::optional<std::string> missingDisplayAndSound();

// The exit status and standard output of a shell command.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult run(const std::string& command);

// A null sink of its own and a microphone made from its monitor, so that a test plays into
// and records from devices no other test touches. Unloaded when it goes.
//
// An idle null sink renders in blocks of two seconds and takes as long to notice a new
// stream, so the first two seconds of a recording would be lost; unless the sink is left
// idle, as on a user's machine between dictations, a small recorder stays connected to the
// monitor with a short latency, and one suspend cycle makes the sink take that latency at once.
//
// The microphone is a remap of the monitor, or an echo canceller over such a remap, whose far
// end is a silent sink of its own (PipeWire's canceller is webrtc whatever it is asked for).
class PrivateSoundDevices {
public:
    enum class Sink { keptRunning, idle };
    enum class Microphone { remapped, echoCancelledSpeex, echoCancelledWebrtc };
    explicit PrivateSoundDevices(const std::string& name, Sink sink = Sink::keptRunning,
                                 Microphone microphone = Microphone::remapped);
    ~PrivateSoundDevices();
    PrivateSoundDevices(const PrivateSoundDevices&) = delete;
    PrivateSoundDevices& operator=(const PrivateSoundDevices&) = delete;

    const std::string& sink() const { return m_sink; }
    std::string monitor() const { return m_sink + ".monitor"; }
    const std::string& microphone() const { return m_microphone; }

    // Plays a file into the sink and returns when it has been played.
    void play(const std::filesystem::path& file) const;

private:
    std::string m_sink;
    std::string m_microphone;
    std::vector<std::string> m_modules;
    int m_keeper = -1; // a recorder that keeps the sink running with a short latency
};

// A sound server of its own with speakers and no microphone at all, as on a desktop computer
// with nothing plugged in: its only source is the speakers' monitor. Programs reach it through
// `environment()`; stopped when it goes.
class SoundServerWithoutMicrophone {
public:
    explicit SoundServerWithoutMicrophone(const std::filesystem::path& folder);
    ~SoundServerWithoutMicrophone();
    SoundServerWithoutMicrophone(const SoundServerWithoutMicrophone&) = delete;
    SoundServerWithoutMicrophone& operator=(const SoundServerWithoutMicrophone&) = delete;

    bool running() const { return m_running; }
    // PULSE_SERVER for the programs that should use it.
    std::pair<std::string, std::string> environment() const { return {"PULSE_SERVER", "unix:" + m_socket.string()}; }

private:
    std::filesystem::path m_socket;
    int m_pid = -1;
    bool m_running = false;
};

// PipeWire of its own, with its session manager and its PulseAudio server (pipewire-pulse),
// in a folder of its own on the session bus. While it runs, PULSE_SERVER points at it, so the
// test's own connections and the programs it starts use it; the variable is put back after.
class PipeWireSoundServer {
public:
    explicit PipeWireSoundServer(const std::filesystem::path& folder);
    ~PipeWireSoundServer();
    PipeWireSoundServer(const PipeWireSoundServer&) = delete;
    PipeWireSoundServer& operator=(const PipeWireSoundServer&) = delete;

    // Why it is not running, or none.
    const std::optional<std::string>& missing() const { return m_missing; }

private:
    std::vector<int> m_pids;
    std::optional<std::string> m_previousServer;
    std::optional<std::string> m_missing;
};

// Speech made by espeak-ng, written as a WAV file; its samples as mono floats.
struct Speech {
    std::filesystem::path file;
    std::vector<float> samples;
    int sampleRate = 0;
    double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};
Speech speak(const std::string& text, const std::filesystem::path& file);

// 16-bit or float PCM WAV files, downmixed to mono.
Speech readWAV(const std::filesystem::path& file);

// Root mean square of each window of `window` seconds.
std::vector<double> envelope(const std::vector<float>& samples, int sampleRate, double window = 0.02);

// The best normalised correlation of two envelopes over every shift of `b` against `a` that
// keeps most of `b` over `a`, and that shift: `b`'s window i lies on `a`'s window i + shift.
struct Match {
    long shift = 0;
    double correlation = -1;
};
Match bestMatch(const std::vector<double>& a, const std::vector<double>& b);
double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b);

// Seconds of the speech's beginning, from its first sound, that the kept audio misses (all of
// it when the speech is not found there). The two are lined up where their envelopes match
// best, so an echo canceller's gain control, which turns levels up and down but keeps the
// timing, is no loss.
double lostAtStart(const std::vector<float>& kept, int keptRate, const Speech& speech);

double rms(const std::vector<float>& samples);

// Seconds from the first to the last 20 ms window with sound in it (0 when none has).
double soundSpan(const std::vector<float>& samples, int sampleRate);

// What ffprobe says about a media file (its streams and format), or none when it cannot read it.
std::optional<Json> probe(const std::filesystem::path& file);

// One audio track of a media file decoded by ffmpeg to 16 kHz mono.
std::vector<float> decodeAudio(const std::filesystem::path& file, int audioTrack);

} // namespace tovrin::capturetest
