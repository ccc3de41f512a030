// Peak resident memory of `tovrin recordings transcribe` as the recording grows, never run by
// the tests.
//
//   recording_transcribe [-m MINUTES,...] [-x TOVRIN] [-p PEER]
//       writes an audio recording of each length (10 and 120 minutes unless told) into the
//       library of a home of its own (tone bursts with a pause every few seconds, AAC in M4A as
//       the recorder writes it), installs a random-weight model of whisper-base.en's published
//       shape there, and runs the command (beside this program unless -x names it) on each in a
//       fresh process, 8 threads; prints each run's peak resident memory and wall time, and each
//       peak against the first length's. With -p, another build of the program (one from before
//       a change, say) runs on the same recording after ours, and its peak stands beside ours as
//       ours/theirs.
//
// The model and the recordings are made by child processes, so that this one stays small:
// the kernel starts a spawned program's peak at its parent's size.

#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/WhisperTestModels.hpp"
#include "Whisper/ModelWriter.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace tovrin;
namespace fs = std::filesystem;

constexpr const char* modelID = "whisper-base.en";

// Small weights that vary from one element to the next; the norms' gains are one.
float weight(const std::string& name, std::size_t index) {
    if (name.ends_with("ln.weight") || name.ends_with("ln_post.weight")) return 1.0f;
    const std::uint64_t mixed = (index + 1) * 0x9e3779b97f4a7c15ull ^ std::hash<std::string>{}(name);
    return static_cast<float>(static_cast<double>((mixed >> 40) & 0xffff) / 65535.0 - 0.5) * 0.08f;
}

// The child's side of the set-up: the model, installed below `dataHome`.
int installModel(const fs::path& dataHome) {
    const auto bytes = whisper::writeModelFile(
        whisper::describeModel(whisper::test::baseEnglishShape(), whisper::TensorType::f16, weight));
    InstalledModel::installBytes(bytes, *ModelRegistry::find(modelID), dataHome);
    return 0;
}

struct Measured {
    bool ran = false;
    double peakMiB = 0;
    double seconds = 0;
};

// Runs `program` to its end with `environment` laid over this one's, output discarded.
Measured run(const std::string& program, const std::vector<std::string>& arguments,
             const ChildProcess::Environment& environment) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (!environment.contains(variable.substr(0, variable.find('=')))) variables.push_back(variable);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return {};
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, static_cast<double>(usage.ru_maxrss) / 1024.0, seconds};
}

// An audio-only recording of `minutes` in the library, as the recorder leaves one.
std::string writeRecording(const RecordingLibrary& library, int minutes, int index) {
    auto info = library.create(std::chrono::system_clock::now() + std::chrono::minutes(index), RecordingInfo::Kind::audio);
    info.title = std::to_string(minutes) + " minutes";
    const std::string sound = "aevalsrc=0.2*sin(2*PI*(200+50*sin(t))*t)*(0.5+0.5*sin(2*PI*3*t))*lt(mod(t\\,7)\\,6):"
                              "s=48000:d=" +
                              std::to_string(minutes * 60);
    const Measured made = run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", sound, "-c:a", "aac", "-b:a", "64k",
                                         library.file(info.id, info.videoFile).string()},
                              {});
    if (!made.ran) throw std::runtime_error("ffmpeg could not write the " + std::to_string(minutes) + " min recording");
    info.duration = minutes * 60.0;
    library.save(info);
    return info.id;
}

int usage() {
    std::fprintf(stderr, "usage: recording_transcribe [-m MINUTES,...] [-x TOVRIN] [-p PEER]\n");
    return 64;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--install-model") return installModel(argv[2]);
    std::vector<int> lengths{10, 120};
    fs::path tovrin = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tovrin";
    std::optional<fs::path> peer;
    for (int index = 1; index < argc; ++index) {
        const std::string flag = argv[index];
        if (index + 1 >= argc) return usage();
        const std::string value = argv[++index];
        if (flag == "-m") {
            lengths.clear();
            std::istringstream list(value);
            for (std::string item; std::getline(list, item, ',');)
                lengths.push_back(std::atoi(item.c_str()));
        } else if (flag == "-x") {
            tovrin = value;
        } else if (flag == "-p") {
            peer = value;
        } else {
            return usage();
        }
    }
    try {
        TemporaryFolder folder;
        ChildProcess::Environment environment = ChildProcess::homeIn(folder.path());
        environment["TOVRIN_MODELHUB_URL"] = "http://127.0.0.1:9/"; // never downloads
        const fs::path home = folder.path() / "home";
        if (!run(fs::read_symlink("/proc/self/exe").string(), {"--install-model", (home / ".local/share").string()}, {})
                 .ran)
            throw std::runtime_error("the model could not be made");
        const RecordingLibrary library{home / "Videos" / "Tovrin"};
        std::optional<double> firstPeak;
        for (std::size_t index = 0; index < lengths.size(); ++index) {
            const int minutes = lengths[index];
            const std::string id = writeRecording(library, minutes, static_cast<int>(index));
            const std::vector<std::string> arguments{"recordings", "transcribe", id, "--model", modelID};
            const Measured measured = run(tovrin.string(), arguments, environment);
            if (!measured.ran) {
                std::printf("%d min recording: tovrin recordings transcribe failed\n", minutes);
                continue;
            }
            std::printf("%d min recording: peak %.1f MiB, %.0f s", minutes, measured.peakMiB, measured.seconds);
            if (firstPeak) std::printf(", %.2f of the %d min peak", measured.peakMiB / *firstPeak, lengths.front());
            if (peer) {
                const Measured theirs = run(peer->string(), arguments, environment);
                if (theirs.ran) {
                    std::printf("; theirs %.1f MiB, %.0f s, ours/theirs %.2f", theirs.peakMiB, theirs.seconds,
                                measured.peakMiB / theirs.peakMiB);
                } else {
                    std::printf("; theirs failed");
                }
            }
            std::printf("\n");
            std::fflush(stdout);
            if (!firstPeak) firstPeak = measured.peakMiB;
            fs::remove_all(library.root / id);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "recording_transcribe: %s\n", error.what());
        return 1;
    }
    return 0;
}
