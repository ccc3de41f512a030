// The start of a dictation's capture, per kind of microphone the sound server can make here,
// never run by the tests:
//
//   scripts/test-env build/Benchmarks/capture_start [-r ROUNDS] [-k KIND,KIND...] [-s before,now,daemon,appeared]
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
// says that buffer's first sample was taken (its arrival less the buffer and the latency).
// lost_at_start_ms is how much of the speech's beginning the kept audio misses, found by
// lining the two up where their envelopes match best; sound_shorter_by_ms is the speech's
// length with sound less the kept audio's, which also counts a canceller's gain control
// turning a quiet last syllable down.
//
// The third way, start=daemon, is the user's road: the real tovrin (--skip-doctor --dump-wav,
// its home in a folder of its own, a small model installed, the kind's microphone chosen) is
// started once per kind; each round waits 6 s, holds right Ctrl down through XTEST, plays 36
// numbered 100 ms tones (400 Hz and up, 60 Hz apart) from 0.2 s after the press, lets go
// 0.3 s after them, and reads back the audio the daemon kept. Each round prints a line, and
// the kind a line of medians and ranges:
//
//   kind=remapped start=daemon round=1 press_to_first_kept_ms=49 lost_at_start_ms=0 daemon_press_to_first_sample_ms=210
//
// press_to_first_kept_ms is when the kept audio's first sample was heard, from where the
// tones lie in it (for the kinds played into a sink it leaves out the time the sink takes to
// play the tones, some 10 ms here; a pipe source may begin with up to 40 ms written before
// its stream opened); lost_at_start_ms is how much of the tones' beginning the kept audio
// misses; daemon_press_to_first_sample_ms is what the daemon's own latency line said
// ("press→first sample", to the first sample with sound). Without an X display with XTEST
// or the tovrin program, start=daemon reads "unavailable" and why, as it does for the
// monitor, which the daemon takes for no microphone; a round the daemon keeps nothing of
// says so, with the daemon's last word on it, and the next one runs.
//
// The fourth way, start=appeared, is the same road on a computer that had no microphone when
// the program started: the session's microphone is taken away, the daemon starts with none
// chosen, the kind's microphone appears 2 s later, and the rounds follow, printed as those of
// start=daemon; round 1 is the first dictation after the microphone appeared.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OrvelCore/Capture/CaptureInput.hpp"
#include "OrvelCore/Capture/WAVWriter.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Platform/Linux/PulseAudioSource.hpp"
#include "Platform/Linux/PulseConnection.hpp"
#include "Support/BackgroundProcess.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

// Xlib's macros (None, Success, True) last, after every header that might use those words.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

using Figure = std::pair<const char*, const std::vector<double>*>; // a figure's name and its rounds' values

// The line of a kind and way over all its rounds: each figure's median and range, or "none"
// when no round had it.
void printSummary(const std::string& kind, const char* start, std::initializer_list<Figure> figures) {
    std::printf("kind=%s start=%s", kind.c_str(), start);
    for (const auto& [name, values] : figures) {
        if (values->empty()) {
            std::printf(" %s=none", name);
            continue;
        }
        const Spread figure = spread(*values);
        std::printf(" %s=%.0f (%.0f-%.0f)", name, figure.median, figure.low, figure.high);
    }
    std::printf("\n");
    std::fflush(stdout);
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
        // A microphone's driver drops what nobody reads; a pipe would keep it and hand it on,
        // late, when the source is read again: its room is cut to the least there is (a page,
        // some 40 ms).
        if (m_fd >= 0) ::fcntl(m_fd, F_SETPIPE_SZ, 4096);
        if (m_fd >= 0) m_thread = std::thread([this] { feed(); });
    }
    ~PipeFeeder() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // The speech from its beginning, again for every call.
    void speak() { ++m_asked; }
    bool spoken() const { return m_asked > 0 && m_done == m_asked; }

private:
    void feed() {
        constexpr std::size_t frames = 480; // 10 ms
        std::vector<std::int16_t> chunk(frames);
        std::size_t position = 0;
        int speaking = 0; // which call to speak() the speech being written answers
        auto next = Clock::now();
        while (!m_stop) {
            if (const int asked = m_asked; asked != speaking) {
                speaking = asked;
                position = 0;
            }
            for (std::size_t index = 0; index < frames; ++index) {
                float value = 0;
                if (speaking > 0 && position < m_speech.size()) value = m_speech[position++];
                chunk[index] = static_cast<std::int16_t>(std::clamp(value, -1.0f, 1.0f) * 32767);
            }
            if (speaking > 0 && position >= m_speech.size()) m_done = speaking;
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
    std::atomic<int> m_asked = 0;
    std::atomic<int> m_done = 0;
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

// Sends the sound into the kind's microphone and returns once it has been played: through the
// pipe, which the feeder writes at the pace of real time (the sound it was made with), or as
// `file` played into the sink the microphone hears.
void playIntoMicrophone(const Devices& devices, std::optional<PipeFeeder>& feeder, const std::filesystem::path& file) {
    if (feeder) {
        feeder->speak();
        const auto deadline = Clock::now() + 10s;
        while (!feeder->spoken() && Clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
    } else {
        shell("paplay -d " + devices.sink + " '" + file.string() + "'");
    }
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
        playIntoMicrophone(devices, feeder, speechFile);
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

// The daemon's road: the real `tovrin` beside this program, the key held through XTEST, a
// signal of numbered tones played into the microphone shortly after the press, and the audio
// the daemon kept (its --dump-wav copy of the capture it transcribed and saved) lined up with
// the signal by its tones.
namespace road {

constexpr int toneCount = 36;
constexpr double toneSeconds = 0.1;
constexpr auto signalAfterPress = 200ms;
constexpr float toneLevel = 0.3f;

// Tone n's pitch: 60 Hz apart, so that a 100 ms window tells each from its neighbours.
double pitch(int tone) { return 400.0 + 60.0 * tone; }

// The tones one after another, their phase continuous so that no click joins them.
std::vector<float> toneSignal(int rate) {
    std::vector<float> samples;
    const auto perTone = static_cast<std::size_t>(toneSeconds * rate);
    double phase = 0;
    for (int tone = 0; tone < toneCount; ++tone) {
        const double step = 2 * M_PI * pitch(tone) / rate;
        for (std::size_t index = 0; index < perTone; ++index, phase += step)
            samples.push_back(toneLevel * static_cast<float>(std::sin(phase)));
    }
    return samples;
}

// Where the kept audio lies on the signal: the signal's time (seconds from its first sample)
// at the kept audio's first sample, negative when the kept audio begins before the signal.
// Each tone is looked for over the whole of the kept audio by a sliding 100 ms Fourier sum at
// its pitch. An echo canceller turns the level down and its gain control up and down again, so
// the tones found at half the upper quartile's level or more each give that offset, and the
// median of theirs is taken: a tone cut off by the kept audio's start does not count, and
// with most of the tones lost the few kept still line it up.
std::optional<double> signalTimeAtKeptStart(const std::vector<float>& kept, int rate) {
    const auto window = static_cast<std::size_t>(toneSeconds * rate);
    if (kept.size() < window) return std::nullopt;
    struct Found {
        double level, offset;
    };
    std::vector<Found> found;
    for (int tone = 0; tone < toneCount; ++tone) {
        const double omega = 2 * M_PI * pitch(tone) / rate;
        std::complex<double> sum = 0;
        for (std::size_t index = 0; index < window; ++index)
            sum += double(kept[index]) * std::polar(1.0, -omega * double(index));
        const std::complex<double> turn = std::polar(1.0, omega);
        const std::complex<double> last = std::polar(1.0, -omega * double(window));
        double best = std::abs(sum);
        std::size_t bestAt = 0;
        for (std::size_t at = 0; at + window < kept.size(); ++at) {
            sum = (sum - double(kept[at]) + double(kept[at + window]) * last) * turn;
            if (std::abs(sum) > best) {
                best = std::abs(sum);
                bestAt = at + 1;
            }
        }
        found.push_back({2 * best / double(window), tone * toneSeconds - double(bestAt) / rate});
    }
    std::vector<double> levels;
    for (const Found& tone : found)
        levels.push_back(tone.level);
    std::sort(levels.begin(), levels.end());
    const double upperQuartile = levels[levels.size() * 3 / 4];
    if (upperQuartile < 0.01 * toneLevel) return std::nullopt; // not there, only noise
    std::vector<double> offsets;
    for (const Found& tone : found) {
        if (tone.level >= upperQuartile / 2) offsets.push_back(tone.offset);
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets[offsets.size() / 2];
}

// Seconds of the signal's beginning the kept audio misses: the signal's time of the first of
// five 10 ms windows in a row where the kept audio, lined up with the signal, has at least a
// twentieth of the level it has in the signal's last quarter (which the key, held on past the
// signal, always keeps). A canceller's gain control may hold the first tones down to a fifth
// for half a second, but what was never captured is silence. None when the end is not there.
std::optional<double> lostAtStart(const std::vector<float>& kept, int rate, double offset) {
    const auto window = static_cast<std::size_t>(rate / 100);
    const auto windows = static_cast<int>(toneCount * toneSeconds * 100);
    std::vector<double> levels;
    for (int index = 0; index < windows; ++index) {
        const long start = std::lround((index * 0.01 - offset) * rate);
        double sum = 0;
        if (start >= 0 && std::size_t(start) + window <= kept.size()) {
            for (std::size_t at = std::size_t(start); at < std::size_t(start) + window; ++at)
                sum += double(kept[at]) * kept[at];
        }
        levels.push_back(std::sqrt(sum / double(window)));
    }
    std::vector<double> end(levels.begin() + 3 * windows / 4, levels.end());
    std::sort(end.begin(), end.end());
    const double reference = end[end.size() / 2];
    if (reference < 0.01 * toneLevel) return std::nullopt;
    for (int index = 0; index + 5 <= windows; ++index) {
        if (std::all_of(levels.begin() + index, levels.begin() + index + 5,
                        [&](double level) { return level >= reference / 20; }))
            return index * 0.01;
    }
    return std::nullopt;
}

// Right Ctrl as a person's keyboard sends it, from a connection of this program's own; let go
// when it goes, whatever happened while it was held.
class Keyboard {
public:
    Keyboard()
        : m_display(XOpenDisplay(nullptr)) {
        int event = 0, error = 0, major = 0, minor = 0;
        if (m_display && XTestQueryExtension(m_display, &event, &error, &major, &minor))
            m_key = XKeysymToKeycode(m_display, XK_Control_R);
    }
    ~Keyboard() {
        if (m_held) release();
        if (m_display) XCloseDisplay(m_display);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool ok() const { return m_key != 0; }
    void press() { send(true); }
    void release() { send(false); }

private:
    void send(bool down) {
        XTestFakeKeyEvent(m_display, m_key, down ? True : False, CurrentTime);
        XSync(m_display, False);
        m_held = down;
    }

    Display* m_display;
    unsigned int m_key = 0;
    bool m_held = false;
};

// How many times `text` occurs in `in`.
std::size_t occurrences(const std::string& in, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size()))
        ++count;
    return count;
}

// The first line of the daemon's standard error that holds `text` after the first `seen`
// such lines, once there is one; none when the daemon ends or `limit` passes first.
std::optional<std::string> nextLine(BackgroundProcess& daemon, const std::string& text, std::size_t seen,
                                    std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        const std::string error = daemon.error();
        std::size_t at = error.find(text);
        for (std::size_t skipped = 0; skipped < seen && at != std::string::npos; ++skipped)
            at = error.find(text, at + text.size());
        if (at != std::string::npos) {
            const std::size_t begin = error.rfind('\n', at);
            const std::size_t start = begin == std::string::npos ? 0 : begin + 1;
            return error.substr(start, error.find('\n', at) - start);
        }
        if (daemon.wait(0ms)) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// Why the daemon's road cannot run here, or none.
std::optional<std::string> missing(const std::filesystem::path& tovrin) {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return "no X display or session bus (run it under scripts/test-env)";
    if (!std::filesystem::exists(tovrin)) return "no " + tovrin.string() + " (build the tovrin target)";
    if (!Keyboard().ok()) return "the X server has no XTEST to press the key with";
    return std::nullopt;
}

// A model whose every decoder step puts " dog" far ahead of every other token: the daemon
// transcribes with it in no time whatever it hears.
std::vector<std::byte> dogModel() {
    const auto words = whisper::syntheticVocabulary(50256);
    const auto dog = static_cast<whisper::Token>(std::find(words.begin(), words.end(), " dog") - words.begin());
    return whisper::writeModelFile(whisper::test::constantLogitsDescription({{dog, 10.0f}}));
}

struct Round {
    std::optional<double> firstKeptMs, lostMs, daemonSaidMs;
    std::string failure;
};

// The daemon with its home in a folder of its own, the model installed and the microphone
// chosen; it keeps a copy of every capture.
class Daemon {
public:
    // No `microphone`: none is chosen, the system default is taken.
    Daemon(const std::filesystem::path& tovrin, const std::string& microphone) {
        const auto home = m_folder / "home";
        InstalledModel::installBytes(dogModel(), *ModelRegistry::find("whisper-base.en"), home / ".local" / "share");
        std::filesystem::create_directories(home / ".config" / "tovrin");
        const std::string chosen = microphone.empty() ? "" : R"("microphoneID": ")" + microphone + R"(", )";
        writeFileAtomically(home / ".config" / "tovrin" / "settings.json",
                            R"({"recording": {)" + chosen +
                                R"("liveTranscription": "off"}, "onboarding": {"completed": true}})");
        auto environment = ChildProcess::homeIn(m_folder.path());
        environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/"; // nothing is downloaded
        environment["QT_QPA_PLATFORM"] = "xcb";
        // The focus look then asks every application, the daemon's own too, as on a desktop.
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
        m_dumped = home / ".cache" / "tovrin" / "last-capture.wav";
        m_process.emplace(tovrin, std::vector<std::string>{"--skip-doctor", "--dump-wav"}, environment, m_folder.path());
        if (!m_process->waitForError("listening on right Ctrl hold", 60s)) {
            std::string error = m_process->error();
            error.erase(error.find_last_not_of('\n') + 1);
            m_failure = "the daemon did not start listening: " +
                        (error.empty() ? std::string("nothing on its standard error")
                                       : error.substr(error.rfind('\n') == std::string::npos ? 0 : error.rfind('\n') + 1));
        }
    }
    ~Daemon() {
        if (!m_process) return;
        m_process->signal(SIGTERM);
        if (!m_process->wait(20s)) m_process->signal(SIGKILL);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    const std::string& failure() const { return m_failure; }
    bool ended() { return m_process->wait(0ms).has_value(); }

    // One dictation: the key goes down, the signal starts `signalAfterPress` later through
    // `play`, which returns once it has been played, and the key comes up 300 ms after that.
    Round dictate(const std::function<void()>& play) {
        Round round;
        std::this_thread::sleep_for(6s); // between dictations the microphone's sink idles
        const std::string wrote = "  wrote " + m_dumped.string();
        const std::string latencyMark = "\u23F1 ";
        const std::size_t wroteBefore = occurrences(m_process->error(), wrote);
        const std::size_t latencyBefore = occurrences(m_process->error(), latencyMark);
        const std::size_t saidBefore = m_process->error().size();
        Keyboard keyboard;
        const auto pressed = Clock::now();
        keyboard.press();
        std::this_thread::sleep_until(pressed + signalAfterPress);
        play();
        std::this_thread::sleep_for(300ms);
        keyboard.release();

        if (!nextLine(*m_process, wrote, wroteBefore, 30s)) {
            // What the daemon said last about this dictation says why.
            std::string said = m_process->error().substr(std::min(saidBefore, m_process->error().size()));
            said.erase(said.find_last_not_of('\n') + 1);
            const std::size_t line = said.rfind('\n');
            said = said.substr(line == std::string::npos ? 0 : line + 1);
            round.failure = "the daemon kept no audio" + (said.empty() ? std::string() : ": " + said);
            return round;
        }
        const Speech kept = readSpeech(m_dumped);
        const std::optional<std::string> latency = nextLine(*m_process, latencyMark, latencyBefore, 30s);
        if (latency) {
            const std::string label = "press\u2192first sample ";
            if (const std::size_t at = latency->find(label); at != std::string::npos)
                round.daemonSaidMs = std::atof(latency->c_str() + at + label.size());
        }
        const auto offset = signalTimeAtKeptStart(kept.samples, kept.rate);
        if (!offset) {
            round.failure = "the signal is not in the kept audio";
            return round;
        }
        round.firstKeptMs = (std::chrono::duration<double>(signalAfterPress).count() + *offset) * 1000;
        if (const auto lost = lostAtStart(kept.samples, kept.rate, *offset)) round.lostMs = *lost * 1000;
        else round.failure = "the end of the signal is not in the kept audio";
        return round;
    }

private:
    TemporaryFolder m_folder;
    std::filesystem::path m_dumped;
    std::optional<BackgroundProcess> m_process;
    std::string m_failure;
};

void printRound(const char* name, const std::optional<double>& value) {
    if (value) std::printf(" %s=%.0f", name, *value);
    else std::printf(" %s=none", name);
}

// The kind's microphone, the daemon on it, and `rounds` dictations.
void measure(const std::filesystem::path& tovrin, const Kind& kind, int rounds, int deviceRound,
             const std::filesystem::path& signalFile, const std::vector<float>& signal48k) {
    if (kind.name == "monitor") {
        // The daemon lists no output's monitor among the microphones and would fall back to
        // another one, which hears nothing of the tones.
        std::printf("kind=monitor start=daemon unavailable: the daemon takes no sink's monitor for a microphone\n");
        std::fflush(stdout);
        return;
    }
    Devices devices(kind, deviceRound);
    std::optional<PipeFeeder> feeder;
    if (devices.ok() && kind.piped) feeder.emplace(devices.pipe(), signal48k);
    if (!devices.ok() || (feeder && !feeder->ok())) {
        std::printf("kind=%s start=daemon unavailable\n", kind.name.c_str());
        std::fflush(stdout);
        return;
    }
    Daemon daemon(tovrin, devices.source);
    if (!daemon.failure().empty()) {
        std::printf("kind=%s start=daemon unavailable: %s\n", kind.name.c_str(), daemon.failure().c_str());
        std::fflush(stdout);
        return;
    }
    const auto play = [&] { playIntoMicrophone(devices, feeder, signalFile); };
    std::vector<double> firstKept, lost, daemonSaid;
    for (int number = 1; number <= rounds; ++number) {
        const Round round = daemon.dictate(play);
        std::printf("kind=%s start=daemon round=%d", kind.name.c_str(), number);
        printRound("press_to_first_kept_ms", round.firstKeptMs);
        printRound("lost_at_start_ms", round.lostMs);
        printRound("daemon_press_to_first_sample_ms", round.daemonSaidMs);
        if (!round.failure.empty()) std::printf(" (%s)", round.failure.c_str());
        std::printf("\n");
        std::fflush(stdout);
        if (round.firstKeptMs) firstKept.push_back(*round.firstKeptMs);
        if (round.lostMs) lost.push_back(*round.lostMs);
        if (round.daemonSaidMs) daemonSaid.push_back(*round.daemonSaidMs);
        if (daemon.ended()) break;
    }
    printSummary(kind.name, "daemon",
                 {{"press_to_first_kept_ms", &firstKept},
                  {"lost_at_start_ms", &lost},
                  {"daemon_press_to_first_sample_ms", &daemonSaid}});
}

// The session's own microphone taken away while it lives, and put back as it was after.
class NoSessionMicrophone {
public:
    NoSessionMicrophone() {
        const std::string modules = shell("pactl list modules short 2>/dev/null");
        for (std::size_t at = 0; at < modules.size();) {
            const std::size_t end = std::min(modules.find('\n', at), modules.size());
            const std::string line = modules.substr(at, end - at);
            at = end + 1;
            const bool sessionMicrophone = line.find("module-remap-source") != std::string::npos &&
                                           line.find("source_name=ci_mic ") != std::string::npos;
            if (!sessionMicrophone) continue;
            const std::size_t tab = line.find('\t');
            const std::size_t arguments = line.find('\t', tab + 1);
            m_arguments = line.substr(arguments + 1);
            shell("pactl unload-module " + line.substr(0, tab));
        }
    }
    ~NoSessionMicrophone() {
        if (m_arguments.empty()) return;
        shell("pactl load-module module-remap-source " + m_arguments + " >/dev/null 2>&1");
        shell("pactl set-default-source ci_mic 2>/dev/null");
    }
    NoSessionMicrophone(const NoSessionMicrophone&) = delete;
    NoSessionMicrophone& operator=(const NoSessionMicrophone&) = delete;

private:
    std::string m_arguments;
};

// The user's road on a computer that had no microphone when the program started: the daemon
// starts with none chosen and none there, the kind's microphone appears 2 s later, and
// `rounds` dictations follow; the first is the first after the microphone appeared.
void measureAppeared(const std::filesystem::path& tovrin, const Kind& kind, int rounds, int deviceRound,
                     const std::filesystem::path& signalFile, const std::vector<float>& signal48k) {
    if (kind.name == "monitor") {
        std::printf("kind=monitor start=appeared unavailable: the daemon takes no sink's monitor for a microphone\n");
        std::fflush(stdout);
        return;
    }
    NoSessionMicrophone away;
    Daemon daemon(tovrin, "");
    if (!daemon.failure().empty()) {
        std::printf("kind=%s start=appeared unavailable: %s\n", kind.name.c_str(), daemon.failure().c_str());
        std::fflush(stdout);
        return;
    }
    std::this_thread::sleep_for(2s);
    Devices devices(kind, deviceRound);
    std::optional<PipeFeeder> feeder;
    if (devices.ok() && kind.piped) feeder.emplace(devices.pipe(), signal48k);
    if (!devices.ok() || (feeder && !feeder->ok())) {
        std::printf("kind=%s start=appeared unavailable\n", kind.name.c_str());
        std::fflush(stdout);
        return;
    }
    const auto play = [&] { playIntoMicrophone(devices, feeder, signalFile); };
    for (int number = 1; number <= rounds; ++number) {
        const Round round = daemon.dictate(play);
        std::printf("kind=%s start=appeared round=%d", kind.name.c_str(), number);
        printRound("press_to_first_kept_ms", round.firstKeptMs);
        printRound("lost_at_start_ms", round.lostMs);
        printRound("daemon_press_to_first_sample_ms", round.daemonSaidMs);
        if (!round.failure.empty()) std::printf(" (%s)", round.failure.c_str());
        std::printf("\n");
        std::fflush(stdout);
        if (daemon.ended()) break;
    }
}

} // namespace road

bool listed(const std::string& list, const std::string& name) {
    return list.empty() || ("," + list + ",").find("," + name + ",") != std::string::npos;
}

int run(int rounds, const std::string& only, const std::string& starts) {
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

    const std::filesystem::path tovrin = TOVRIN_EXECUTABLE;
    std::optional<std::string> noDaemon;
    if (listed(starts, "daemon") || listed(starts, "appeared")) noDaemon = road::missing(tovrin);
    const auto signalFile =
        std::filesystem::temp_directory_path() / ("capture_start_tones_" + std::to_string(::getpid()) + ".wav");
    const std::vector<float> signal48k = road::toneSignal(48000);
    if ((listed(starts, "daemon") || listed(starts, "appeared")) && !noDaemon) {
        std::printf("# start=daemon: %s, %d tones of %.0f ms starting %lld ms after the key goes down through XTEST\n",
                    tovrin.c_str(), road::toneCount, road::toneSeconds * 1000,
                    static_cast<long long>(road::signalAfterPress.count()));
        WAVWriter::write(signal48k, 48000, signalFile);
    }
    int round = 0;
    for (const Kind& kind : kinds) {
        if (!listed(only, kind.name)) continue;
        // Before: the stream opened at the press event, the end of the key's 280 ms hold time
        // (150 ms for a built-in microphone, which started early), with nothing held open.
        // Now: it opens 50 ms after the key goes down, beside the standby stream.
        const Way before{"before", false, kind.name == "built-in" ? 150ms : 280ms};
        const Way now{"now", true, 50ms};
        for (const Way& way : {before, now}) {
            if (!listed(starts, way.name)) continue;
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
            printSummary(kind.name, way.name,
                         {{"press_to_open_ms", &opened},
                          {"press_to_first_sample_ms", &first},
                          {"press_to_first_captured_ms", &captured},
                          {"lost_at_start_ms", &lost},
                          {"sound_shorter_by_ms", &shorter}});
        }
        if (listed(starts, "appeared")) {
            if (noDaemon) {
                std::printf("kind=%s start=appeared unavailable: %s\n", kind.name.c_str(), noDaemon->c_str());
                std::fflush(stdout);
            } else {
                try {
                    road::measureAppeared(tovrin, kind, rounds, ++round, signalFile, signal48k);
                } catch (const std::exception& error) {
                    std::printf("kind=%s start=appeared unavailable: %s\n", kind.name.c_str(), error.what());
                    std::fflush(stdout);
                }
            }
        }
        if (!listed(starts, "daemon")) continue;
        if (noDaemon) {
            std::printf("kind=%s start=daemon unavailable: %s\n", kind.name.c_str(), noDaemon->c_str());
            std::fflush(stdout);
            continue;
        }
        try {
            road::measure(tovrin, kind, rounds, ++round, signalFile, signal48k);
        } catch (const std::exception& error) {
            std::printf("kind=%s start=daemon unavailable: %s\n", kind.name.c_str(), error.what());
            std::fflush(stdout);
        }
    }
    std::filesystem::remove(speechFile);
    std::filesystem::remove(signalFile);
    return 0;
}

} // namespace
} // namespace tovrin

int main(int argc, char** argv) {
    int rounds = 3;
    std::string only;
    std::string starts;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "-r") == 0 && index + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++index]));
        } else if (std::strcmp(argv[index], "-k") == 0 && index + 1 < argc) {
            only = argv[++index];
        } else if (std::strcmp(argv[index], "-s") == 0 && index + 1 < argc) {
            starts = argv[++index];
        } else {
            std::fprintf(stderr, "usage: capture_start [-r ROUNDS] [-k KIND,KIND...] [-s before,now,daemon,appeared]\n");
            return 64;
        }
    }
    return tovrin::run(rounds, only, starts);
}
