// The start of a dictation's capture, per kind of microphone the sound server can make here,
// never run by the tests:
//
//   scripts/test-env build/Benchmarks/capture_start [-r ROUNDS] [-k KIND,KIND...]
//
// Each kind of source is made with pactl load-module: a microphone remapped from an idle
// sink's monitor, the monitor itself, echo-cancelled microphones over a remap of it (speex and
// webrtc), a virtual microphone over it, and sources fed through a pipe at the pace of real
// time and described as built in, USB or Bluetooth. Speech from espeak-ng starts 0.1 s after
// the key goes down (the press). The dictation stream opens as the capture opened it before
// (at the end of the key's hold time, nothing else open on the source) and as it opens it now
// (50 ms after the press, beside the paused standby stream held since start-up). With
// PULSE_SERVER at another server (pipewire-pulse), the same runs there; a kind that server
// cannot make reads "unavailable". Prints, per kind and way, one line a script can read, each
// figure the median over the rounds with the lowest and highest in brackets:
//
//   kind=remapped start=now press_to_open_ms=51 (50-53) press_to_first_sample_ms=62 (58-70) ...
//
// press_to_open_ms runs to the dictation stream being open, press_to_first_sample_ms to its
// first buffer reaching the capture, press_to_first_captured_ms to the moment the sound server
// says that buffer's first sample was taken (its arrival less the buffer and the latency). lost_at_start_ms is how much of the speech's beginning the kept audio misses,
// found by lining the two up where their envelopes match best; sound_shorter_by_ms is the
// speech's length with sound less the kept audio's, which also counts a canceller's gain
// control turning a quiet last syllable down.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Capture/CaptureInput.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Platform/Linux/PulseConnection.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string shell(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char chunk[4096];
    while (std::size_t read = std::fread(chunk, 1, sizeof chunk, pipe))
        output.append(chunk, read);
    const int code = ::pclose(pipe);
    if (status) *status = code;
    return output;
}

// Mono samples of a 16-bit WAV file written by espeak-ng, and its rate.
struct Speech {
    std::vector<float> samples;
    int rate = 0;
};

Speech readSpeech(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Speech speech;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (id == "fmt ") {
            std::uint32_t rate = 0;
            std::memcpy(&rate, &bytes[at + 12], 4);
            speech.rate = static_cast<int>(rate);
        } else if (id == "data") {
            const std::size_t count = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
            for (std::size_t index = 0; index < count; ++index) {
                std::int16_t value = 0;
                std::memcpy(&value, &bytes[at + 8 + index * 2], 2);
                speech.samples.push_back(value / 32768.0f);
            }
        }
        at += 8 + size + (size & 1);
    }
    return speech;
}

// Seconds from the first to the last 20 ms window with sound.
double soundSpan(const std::vector<float>& samples, int rate) {
    const std::size_t window = static_cast<std::size_t>(rate / 50);
    std::optional<std::size_t> first, last;
    for (std::size_t start = 0, index = 0; start + window <= samples.size(); start += window, ++index) {
        double sum = 0;
        for (std::size_t at = start; at < start + window; ++at)
            sum += double(samples[at]) * samples[at];
        if (std::sqrt(sum / double(window)) > 0.01) {
            if (!first) first = index;
            last = index;
        }
    }
    return first ? double(*last - *first + 1) * 0.02 : 0;
}

// Root mean square of each 10 ms window.
std::vector<double> envelope(const std::vector<float>& samples, int rate) {
    const auto window = static_cast<std::size_t>(rate / 100);
    std::vector<double> result;
    for (std::size_t start = 0; window > 0 && start + window <= samples.size(); start += window) {
        double sum = 0;
        for (std::size_t at = start; at < start + window; ++at)
            sum += double(samples[at]) * samples[at];
        result.push_back(std::sqrt(sum / double(window)));
    }
    return result;
}

// Milliseconds of the speech's beginning missing from the kept audio. The two are lined up
// where their envelopes correlate best, so a canceller's gain control, which changes the
// levels (a quiet last syllable falls under any threshold) but not the timing, is no loss;
// what is lost is the part of the speech, from its first sound, before the kept audio's
// first sample. None (-1) when most of the speech is missing, so that nothing lines up.
double lostAtStartMs(const std::vector<float>& speech, int speechRate, const std::vector<float>& kept, int keptRate) {
    const std::vector<double> said = envelope(speech, speechRate);
    const std::vector<double> heard = envelope(kept, keptRate);
    const auto onset = std::find_if(said.begin(), said.end(), [](double level) { return level > 0.01; });
    if (onset == said.end() || heard.empty()) return -1;
    const long saidSize = static_cast<long>(said.size());
    const long heardSize = static_cast<long>(heard.size());
    long bestShift = 0; // the speech's window i lies on the kept audio's window i + shift
    double best = -2;
    for (long shift = -saidSize / 2; shift < heardSize - saidSize / 2; ++shift) {
        double sumA = 0, sumB = 0, sumAB = 0, sumAA = 0, sumBB = 0;
        long count = 0;
        for (long index = std::max(0L, -shift); index < saidSize && index + shift < heardSize; ++index) {
            const double x = said[static_cast<std::size_t>(index)];
            const double y = heard[static_cast<std::size_t>(index + shift)];
            sumA += x;
            sumB += y;
            sumAB += x * y;
            sumAA += x * x;
            sumBB += y * y;
            ++count;
        }
        if (count < saidSize / 2) continue;
        const double spread = std::sqrt((sumAA - sumA * sumA / count) * (sumBB - sumB * sumB / count));
        const double correlation = spread > 0 ? (sumAB - sumA * sumB / count) / spread : -1;
        if (correlation > best) {
            best = correlation;
            bestShift = shift;
        }
    }
    if (best < 0.7) return -1; // most of the speech is not there to line up
    const long missing = -bestShift - static_cast<long>(onset - said.begin());
    return double(std::max(0L, missing)) * 10;
}

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return {};
    return {values[values.size() / 2], values.front(), values.back()};
}

// One kind of source, made for one measurement and unloaded after it.
struct Kind {
    std::string name;
    bool piped = false;            // fed through a pipe at the pace of real time, else played into a sink
    std::string pipeProperties;    // how a piped source describes its device
    std::string canceller = {};    // the echo canceller's method, for an echo-cancelled source
};

class Devices {
public:
    Devices(const Kind& kind, int round) {
        const std::string base = "bench_" + std::to_string(::getpid()) + "_" + std::to_string(round);
        if (kind.piped) {
            m_pipe = std::filesystem::temp_directory_path() / (base + ".pipe");
            load("module-pipe-source source_name=" + base + "_pipe file=" + m_pipe.string() +
                 " format=s16le rate=48000 channels=1 \"source_properties='" + kind.pipeProperties + "'\"");
            source = base + "_pipe";
            return;
        }
        sink = base;
        load("module-null-sink sink_name=" + sink + " rate=48000");
        const std::string monitor = sink + ".monitor";
        if (kind.name == "monitor") {
            source = monitor;
        } else if (kind.name == "remapped") {
            source = base + "_remap";
            load("module-remap-source master=" + monitor + " source_name=" + source);
        } else if (kind.name == "virtual") {
            source = base + "_virtual";
            load("module-virtual-source master=" + monitor + " source_name=" + source);
        } else if (!kind.canceller.empty()) {
            load("module-null-sink sink_name=" + base + "_far rate=48000");
            load("module-remap-source master=" + monitor + " source_name=" + base + "_near");
            source = base + "_aec";
            load("module-echo-cancel aec_method=" + kind.canceller + " source_master=" + base + "_near sink_master=" +
                 base + "_far source_name=" + source + " sink_name=" + base + "_aec_sink");
        }
    }
    ~Devices() {
        for (auto module = m_modules.rbegin(); module != m_modules.rend(); ++module)
            shell("pactl unload-module " + *module + " 2>/dev/null");
    }
    bool ok() const { return m_ok; }
    const std::filesystem::path& pipe() const { return m_pipe; }

    std::string source;
    std::string sink;

private:
    void load(const std::string& arguments) {
        int status = 0;
        std::string index = shell("pactl load-module " + arguments + " 2>/dev/null", &status);
        index.erase(std::remove_if(index.begin(), index.end(), [](char c) { return !std::isdigit(c); }), index.end());
        if (status != 0 || index.empty()) m_ok = false;
        else m_modules.push_back(index);
    }

    std::vector<std::string> m_modules;
    std::filesystem::path m_pipe;
    bool m_ok = true;
};

// Writes 16-bit mono 48 kHz audio into a pipe source at the pace of real time: silence, and the
// speech from the moment `speakAt` is set.
class PipeFeeder {
public:
    PipeFeeder(const std::filesystem::path& pipe, const std::vector<float>& speech48k)
        : m_speech(speech48k) {
        // A server that does not open the pipe makes that kind unavailable rather than a wait
        // without end.
        for (int attempt = 0; attempt < 200 && m_fd < 0; ++attempt) {
            m_fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (m_fd < 0) std::this_thread::sleep_for(10ms);
        }
        if (m_fd >= 0) m_thread = std::thread([this] { feed(); });
    }
    ~PipeFeeder() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    void speak() { m_speaking = true; }
    bool spoken() const { return m_done; }

private:
    void feed() {
        constexpr std::size_t frames = 480; // 10 ms
        std::vector<std::int16_t> chunk(frames);
        std::size_t position = 0;
        auto next = Clock::now();
        while (!m_stop) {
            for (std::size_t index = 0; index < frames; ++index) {
                float value = 0;
                if (m_speaking && position < m_speech.size()) value = m_speech[position++];
                chunk[index] = static_cast<std::int16_t>(std::clamp(value, -1.0f, 1.0f) * 32767);
            }
            if (m_speaking && position >= m_speech.size()) m_done = true;
            // A full pipe is one the server does not read now: what it would hold is dropped.
            if (::write(m_fd, chunk.data(), chunk.size() * 2) < 0 && errno != EAGAIN) return;
            next += 10ms;
            std::this_thread::sleep_until(next);
        }
    }

    std::vector<float> m_speech;
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_speaking = false;
    std::atomic<bool> m_done = false;
};

std::vector<float> resampledTo48k(const Speech& speech) {
    std::vector<float> out;
    const double step = double(speech.rate) / 48000;
    for (double at = 0; at + 1 < double(speech.samples.size()); at += step) {
        const auto index = static_cast<std::size_t>(at);
        const double fraction = at - double(index);
        out.push_back(static_cast<float>(speech.samples[index] * (1 - fraction) + speech.samples[index + 1] * fraction));
    }
    return out;
}

struct Figures {
    double openedMs = -1;      // the dictation's stream is open
    double firstSampleMs = -1; // its first buffer arrived
    double firstCapturedMs = -1; // the first kept sample was captured (the sound server's own time)
    double lostMs = -1;        // of the speech's beginning
    double shorterMs = -1;     // the kept audio's sound is shorter than the speech's by
};

// How the dictation's stream opens after the key goes down.
struct Way {
    const char* name;
    bool standby;                      // the paused standby stream is held since start-up
    std::chrono::milliseconds opensAt; // after the key went down
};

std::optional<Figures> measure(PulseAudioSource& audio, const Kind& kind, const Way& way, int round,
                               const std::filesystem::path& speechFile, const Speech& speech, double spoken) {
    Devices devices(kind, round);
    if (!devices.ok()) return std::nullopt;
    std::optional<PipeFeeder> feeder;
    if (kind.piped) {
        feeder.emplace(devices.pipe(), resampledTo48k(speech));
        if (!feeder->ok()) return std::nullopt;
    }
    std::unique_ptr<AudioStream> held;
    if (way.standby) {
        held = audio.open({.deviceUID = devices.source,
                           .format = {0, 0},
                           .fragment = CaptureInput::fragment,
                           .delivery = AudioDelivery::callback,
                           .startCorked = true,
                           .streamName = "Dictation standby"},
                          {});
    }
    std::this_thread::sleep_for(6s); // the daemon runs a while: an idle sink settles into its longest blocks

    std::mutex mutex;
    std::vector<float> kept;
    int rate = 0;
    std::optional<Clock::time_point> firstBuffer;
    std::chrono::nanoseconds firstCaptured{0};
    auto input = CaptureInput::make(CaptureMode::hal, audio);
    const auto pressed = Clock::now();
    std::thread speaker([&] {
        std::this_thread::sleep_until(pressed + 100ms);
        if (feeder) {
            feeder->speak();
            const auto deadline = Clock::now() + 10s;
            while (!feeder->spoken() && Clock::now() < deadline)
                std::this_thread::sleep_for(10ms);
        } else {
            shell("paplay -d " + devices.sink + " '" + speechFile.string() + "'");
        }
    });
    std::this_thread::sleep_until(pressed + way.opensAt);
    std::optional<Clock::time_point> opened;
    input->start(devices.source, {.onBuffer =
                                      [&](const AudioBuffer& buffer) {
                                          std::lock_guard lock(mutex);
                                          if (!firstBuffer) {
                                              firstBuffer = Clock::now();
                                              firstCaptured = buffer.uptime;
                                          }
                                          rate = buffer.format.sampleRate;
                                          const auto channels = static_cast<std::size_t>(buffer.format.channels);
                                          for (std::size_t at = 0; at + channels <= buffer.samples.size();
                                               at += channels) {
                                              float sum = 0;
                                              for (std::size_t channel = 0; channel < channels; ++channel)
                                                  sum += buffer.samples[at + channel];
                                              kept.push_back(sum / float(channels));
                                          }
                                      },
                                  .onRouteChanged = {}});
    opened = Clock::now();
    speaker.join();
    std::this_thread::sleep_for(400ms);
    input->stop();
    held.reset();

    std::lock_guard lock(mutex);
    const auto sincePress = [&](Clock::time_point at) { return std::chrono::duration<double, std::milli>(at - pressed).count(); };
    Figures figures;
    figures.openedMs = sincePress(*opened);
    if (firstBuffer) {
        figures.firstSampleMs = sincePress(*firstBuffer);
        figures.firstCapturedMs = sincePress(Clock::time_point(firstCaptured));
    }
    figures.shorterMs = rate > 0 ? std::max(0.0, spoken - soundSpan(kept, rate)) * 1000 : spoken * 1000;
    figures.lostMs = rate > 0 ? lostAtStartMs(speech.samples, speech.rate, kept, rate) : -1;
    if (figures.lostMs < 0) figures.lostMs = figures.shorterMs;
    return figures;
}

int run(int rounds, const std::string& only) {
    if (!std::getenv("TOVRIN_TEST_PULSE")) {
        std::fprintf(stderr, "capture_start: run it under scripts/test-env (it needs a private PulseAudio)\n");
        return 1;
    }
    const auto speechFile = std::filesystem::temp_directory_path() / "capture_start_speech.wav";
    int status = 0;
    shell("espeak-ng -w '" + speechFile.string() + "' 'hello there, these are the first words' 2>&1", &status);
    if (status != 0) {
        std::fprintf(stderr, "capture_start: espeak-ng failed\n");
        return 1;
    }
    const Speech speech = readSpeech(speechFile);
    const double spoken = soundSpan(speech.samples, speech.rate);

    const std::vector<Kind> kinds{
        {"remapped", false, ""},
        {"monitor", false, ""},
        {"echo-cancelled-speex", false, "", "speex"},
        {"echo-cancelled-webrtc", false, "", "webrtc"},
        {"virtual", false, ""},
        {"built-in", true, "device.bus=pci device.form_factor=internal"},
        {"usb", true, "device.bus=usb"},
        {"bluetooth", true, "device.bus=bluetooth device.api=bluez"},
    };
    PulseConnection connection("Tovrin capture benchmark");
    PulseAudioSource audio(connection);
    std::printf("# speech with sound: %.2f s, starting 0.1 s after the press; %d rounds each\n", spoken, rounds);
    std::printf("# built-in, usb and bluetooth are pipe sources fed in real time that describe themselves so\n");
    int round = 0;
    for (const Kind& kind : kinds) {
        if (!only.empty() && ("," + only + ",").find("," + kind.name + ",") == std::string::npos) continue;
        // Before: the stream opened at the press event, the end of the key's 280 ms hold time
        // (150 ms for a built-in microphone, which started early), with nothing held open.
        // Now: it opens 50 ms after the key goes down, beside the standby stream.
        const Way before{"before", false, kind.name == "built-in" ? 150ms : 280ms};
        const Way now{"now", true, 50ms};
        for (const Way& way : {before, now}) {
            std::vector<double> opened, first, captured, lost, shorter;
            for (int index = 0; index < rounds; ++index) {
                try {
                    if (const auto figures = measure(audio, kind, way, ++round, speechFile, speech, spoken)) {
                        opened.push_back(figures->openedMs);
                        first.push_back(figures->firstSampleMs);
                        captured.push_back(figures->firstCapturedMs);
                        lost.push_back(figures->lostMs);
                        shorter.push_back(figures->shorterMs);
                    }
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "capture_start: %s: %s\n", kind.name.c_str(), error.what());
                }
            }
            if (first.empty()) {
                std::printf("kind=%s start=%s unavailable\n", kind.name.c_str(), way.name);
                std::fflush(stdout);
                continue;
            }
            std::printf("kind=%s start=%s", kind.name.c_str(), way.name);
            for (const auto& [name, values] : {std::pair{"press_to_open_ms", &opened},
                                               {"press_to_first_sample_ms", &first},
                                               {"press_to_first_captured_ms", &captured},
                                               {"lost_at_start_ms", &lost},
                                               {"sound_shorter_by_ms", &shorter}}) {
                const Spread figure = spread(*values);
                std::printf(" %s=%.0f (%.0f-%.0f)", name, figure.median, figure.low, figure.high);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    std::filesystem::remove(speechFile);
    return 0;
}

} // namespace
} // namespace tovrin

int main(int argc, char** argv) {
    int rounds = 3;
    std::string only;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "-r") == 0 && index + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++index]));
        } else if (std::strcmp(argv[index], "-k") == 0 && index + 1 < argc) {
            only = argv[++index];
        } else {
            std::fprintf(stderr, "usage: capture_start [-r ROUNDS] [-k KIND,KIND...]\n");
            return 64;
        }
    }
    return tovrin::run(rounds, only);
}
