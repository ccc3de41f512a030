#include "EndToEnd/CaptureSupport.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace tovrin::capturetest {

std::optional<std::string> missingSound() {
    if (!std::getenv("TOVRIN_TEST_PULSE")) return "no PulseAudio sandbox (run the tests under scripts/test-env)";
    return std::nullopt;
}

std::optional<std::string> missingDisplayAndSound() {
    if (!std::getenv("DISPLAY")) return "no X display (run the tests under scripts/test-env)";
    return missingSound();
}

CommandResult run(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> chunk{};
    while (std::size_t read = std::fread(chunk.data(), 1, chunk.size(), pipe))
        result.output.append(chunk.data(), read);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

namespace {

std::string loadModule(const std::string& arguments) {
    const auto result = run("pactl load-module " + arguments);
    if (result.status != 0) throw std::runtime_error("pactl load-module " + arguments + " failed");
    std::string index = result.output;
    index.erase(std::remove_if(index.begin(), index.end(), [](char c) { return !std::isdigit(c); }), index.end());
    return index;
}

// Starts a program with its output going to `log` (or nowhere) and the environment of this
// process, where `variables` set a variable ("NAME=value") or remove it ("NAME", or "PREFIX*"
// for every variable whose name starts so).
pid_t spawnQuietly(const std::vector<std::string>& arguments, const std::vector<std::string>& variables,
                   const std::string& log = "/dev/null") {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const bool replaced = std::any_of(variables.begin(), variables.end(), [&](const std::string& change) {
            if (change.ends_with('*')) return variable.starts_with(change.substr(0, change.size() - 1));
            return variable.starts_with(change.substr(0, change.find('=')) + "=");
        });
        if (!replaced) environment.push_back(variable);
    }
    for (const auto& change : variables) {
        if (change.find('=') != std::string::npos && !change.ends_with('*')) environment.push_back(change);
    }
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool waitUntil(const std::function<bool()>& ready) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

PrivateSoundDevices::PrivateSoundDevices(const std::string& name, Sink sink, Microphone microphone)
    : m_sink(name + "_" + std::to_string(::getpid()))
    , m_microphone(m_sink + "_mic") {
    m_modules.push_back(loadModule("module-null-sink sink_name=" + m_sink +
                                   " rate=48000 sink_properties=device.description=" + m_sink));
    const std::string remapped = microphone == Microphone::remapped ? m_microphone : m_sink + "_near";
    m_modules.push_back(loadModule("module-remap-source master=" + monitor() + " source_name=" + remapped +
                                   " source_properties=device.description=" + remapped));
    if (microphone != Microphone::remapped) {
        const std::string far = m_sink + "_far";
        m_modules.push_back(loadModule("module-null-sink sink_name=" + far + " rate=48000"));
        m_modules.push_back(loadModule(std::string("module-echo-cancel aec_method=") +
                                       (microphone == Microphone::echoCancelledSpeex ? "speex" : "webrtc") +
                                       " source_master=" + remapped + " sink_master=" + far +
                                       " source_name=" + m_microphone + " sink_name=" + m_sink + "_aec_sink" +
                                       " source_properties=device.description=" + m_microphone));
    }
    if (sink == Sink::idle) return;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string device = "--device=" + monitor();
    char* arguments[] = {const_cast<char*>("parec"), const_cast<char*>(device.c_str()),
                         const_cast<char*>("--latency-msec=10"), const_cast<char*>("--raw"), nullptr};
    pid_t keeper = -1;
    if (posix_spawnp(&keeper, "parec", &actions, nullptr, arguments, environ) == 0) m_keeper = keeper;
    posix_spawn_file_actions_destroy(&actions);
    const std::string connected = "application.process.id = \"" + std::to_string(m_keeper) + "\"";
    for (int attempt = 0; m_keeper > 0 && attempt < 100; ++attempt) {
        if (run("pactl list source-outputs").output.find(connected) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run("pactl suspend-sink " + m_sink + " 1 && pactl suspend-sink " + m_sink + " 0");
}

PrivateSoundDevices::~PrivateSoundDevices() {
    if (m_keeper > 0) {
        ::kill(m_keeper, SIGTERM);
        ::waitpid(m_keeper, nullptr, 0);
    }
    for (auto module = m_modules.rbegin(); module != m_modules.rend(); ++module)
        run("pactl unload-module " + *module);
}

void PrivateSoundDevices::play(const std::filesystem::path& file) const {
    run("paplay -d " + m_sink + " '" + file.string() + "'");
}

SoundServerWithoutMicrophone::SoundServerWithoutMicrophone(const std::filesystem::path& folder)
    : m_socket(folder / "pulse-native") {
    const auto home = folder / "pulse-home";
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    // Off the session bus, whose sound server name the test session's server holds.
    m_pid = spawnQuietly({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                          "--log-target=file:" + (folder / "pulse-without-microphone.log").string(),
                          "--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_socket.string(),
                          "--load=module-null-sink sink_name=lone_speaker rate=48000"},
                         {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
                          "XDG_CONFIG_HOME=" + (home / "config").string(), "PULSE_*", "DBUS_SESSION_BUS_ADDRESS"});
    m_running = m_pid > 0 && waitUntil([&] {
                    return run("PULSE_SERVER=unix:" + m_socket.string() + " pactl info >/dev/null 2>&1").status == 0;
                });
}

SoundServerWithoutMicrophone::~SoundServerWithoutMicrophone() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

PipeWireSoundServer::PipeWireSoundServer(const std::filesystem::path& folder) {
    for (const char* program : {"pipewire", "wireplumber", "pipewire-pulse"}) {
        if (run(std::string("command -v ") + program + " >/dev/null").status != 0) {
            m_missing = std::string(program) +
                        " is not installed (TOVRIN_INSTALL_OTHER_DESKTOPS=1 scripts/install-deps installs it)";
            return;
        }
    }
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        m_missing = "no session bus for WirePlumber (run the tests under scripts/test-env)";
        return;
    }
    const auto runtime = folder / "pipewire-run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::vector<std::string> variables{"XDG_RUNTIME_DIR=" + runtime.string(), "PULSE_SERVER",
                                             "PIPEWIRE_RUNTIME_DIR", "PIPEWIRE_REMOTE"};
    const std::string log = (folder / "pipewire.log").string();
    const auto start = [&](const char* program) {
        const pid_t pid = spawnQuietly({program}, variables, log);
        if (pid > 0) m_pids.push_back(pid);
        return pid > 0;
    };
    const auto socket = runtime / "pulse" / "native";
    const std::string server = "unix:" + socket.string();
    const bool started =
        start("pipewire") && waitUntil([&] { return std::filesystem::exists(runtime / "pipewire-0"); }) &&
        start("wireplumber") && start("pipewire-pulse") &&
        waitUntil([&] { return run("PULSE_SERVER=" + server + " pactl info >/dev/null 2>&1").status == 0; });
    if (!started) {
        m_missing = "PipeWire did not start: " + run("tail -n 5 '" + log + "'").output;
        return;
    }
    if (const char* previous = std::getenv("PULSE_SERVER")) m_previousServer = previous;
    ::setenv("PULSE_SERVER", server.c_str(), 1);
}

PipeWireSoundServer::~PipeWireSoundServer() {
    if (!m_missing) {
        if (m_previousServer)
            ::setenv("PULSE_SERVER", m_previousServer->c_str(), 1);
        else
            ::unsetenv("PULSE_SERVER");
    }
    for (auto pid = m_pids.rbegin(); pid != m_pids.rend(); ++pid) {
        ::kill(*pid, SIGTERM);
        ::waitpid(*pid, nullptr, 0);
    }
}

Speech speak(const std::string& text, const std::filesystem::path& file) {
    const auto result = run("espeak-ng -w '" + file.string() + "' '" + text + "' 2>&1");
    if (result.status != 0) throw std::runtime_error("espeak-ng failed: " + result.output);
    return readWAV(file);
}

Speech readWAV(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u16 = [&](std::size_t at) { return static_cast<unsigned>(bytes[at] | (bytes[at + 1] << 8)); };
    const auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) throw std::runtime_error("not a WAV file");
    Speech speech;
    speech.file = file;
    unsigned channels = 1;
    unsigned format = 1;
    unsigned bits = 16;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
        std::size_t size = u32(at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            format = u16(body);
            channels = u16(body + 2);
            speech.sampleRate = static_cast<int>(u32(body + 4));
            bits = u16(body + 14);
        } else if (id == "data") {
            size = std::min(size, bytes.size() - body);
            const std::size_t width = bits / 8;
            const std::size_t frames = size / (width * channels);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                double sum = 0;
                for (unsigned channel = 0; channel < channels; ++channel) {
                    const std::size_t offset = body + (frame * channels + channel) * width;
                    if (format == 3 && bits == 32) {
                        float value;
                        std::memcpy(&value, &bytes[offset], 4);
                        sum += value;
                    } else {
                        sum += static_cast<std::int16_t>(u16(offset)) / 32768.0;
                    }
                }
                speech.samples.push_back(static_cast<float>(sum / channels));
            }
        }
        at = body + size + (size & 1);
    }
    return speech;
}

std::vector<double> envelope(const std::vector<float>& samples, int sampleRate, double window) {
    const auto size = static_cast<std::size_t>(std::max(1.0, window * sampleRate));
    std::vector<double> result;
    for (std::size_t start = 0; start + size <= samples.size(); start += size) {
        double sum = 0;
        for (std::size_t index = start; index < start + size; ++index)
            sum += double(samples[index]) * samples[index];
        result.push_back(std::sqrt(sum / double(size)));
    }
    return result;
}

Match bestMatch(const std::vector<double>& a, const std::vector<double>& b) {
    Match best;
    if (a.empty() || b.empty()) return best;
    const long shifts = static_cast<long>(a.size());
    for (long shift = -static_cast<long>(b.size()) + 1; shift < shifts; ++shift) {
        double sumA = 0, sumB = 0, sumAB = 0, sumAA = 0, sumBB = 0;
        long count = 0;
        for (long index = 0; index < static_cast<long>(b.size()); ++index) {
            const long at = index + shift;
            if (at < 0 || at >= shifts) continue;
            const double x = a[static_cast<std::size_t>(at)];
            const double y = b[static_cast<std::size_t>(index)];
            sumA += x;
            sumB += y;
            sumAB += x * y;
            sumAA += x * x;
            sumBB += y * y;
            ++count;
        }
        if (count < static_cast<long>(b.size()) / 2) continue; // most of the speech must overlap
        const double covariance = sumAB - sumA * sumB / count;
        const double spread = std::sqrt((sumAA - sumA * sumA / count) * (sumBB - sumB * sumB / count));
        if (spread > 0 && covariance / spread > best.correlation) best = {shift, covariance / spread};
    }
    return best;
}

double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || b.empty()) return 0;
    return bestMatch(a, b).correlation;
}

double lostAtStart(const std::vector<float>& kept, int keptRate, const Speech& speech) {
    constexpr double window = 0.01;
    const auto said = envelope(speech.samples, speech.sampleRate, window);
    const auto onset = std::find_if(said.begin(), said.end(), [](double level) { return level > 0.01; });
    const Match match = bestMatch(envelope(kept, keptRate, window), said);
    if (onset == said.end() || match.correlation < 0.7) return speech.seconds();
    // The kept audio's first window holds the speech's window -shift.
    const long missing = -match.shift - static_cast<long>(std::distance(said.begin(), onset));
    return double(std::max(0L, missing)) * window;
}

double soundSpan(const std::vector<float>& samples, int sampleRate) {
    constexpr double window = 0.02;
    const auto levels = envelope(samples, sampleRate, window);
    const auto loud = [](double level) { return level > 0.01; };
    const auto first = std::find_if(levels.begin(), levels.end(), loud);
    if (first == levels.end()) return 0;
    const auto last = std::find_if(levels.rbegin(), levels.rend(), loud);
    return double(std::distance(first, last.base())) * window;
}

double rms(const std::vector<float>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float sample : samples)
        sum += double(sample) * sample;
    return std::sqrt(sum / double(samples.size()));
}

} // namespace tovrin::capturetest

namespace tovrin::capturetest {

std::optional<Json> probe(const std::filesystem::path& file) {
    const auto result = run("ffprobe -v error -print_format json -show_format -show_streams '" + file.string() + "'");
    if (result.status != 0) return std::nullopt;
    try {
        return Json::parse(result.output);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<float> decodeAudio(const std::filesystem::path& file, int audioTrack) {
    const auto result = run("ffmpeg -v error -i '" + file.string() + "' -map 0:a:" + std::to_string(audioTrack) +
                            " -ac 1 -ar 16000 -f f32le -");
    std::vector<float> samples(result.output.size() / sizeof(float));
    std::memcpy(samples.data(), result.output.data(), samples.size() * sizeof(float));
    return samples;
}

} // namespace tovrin::capturetest
