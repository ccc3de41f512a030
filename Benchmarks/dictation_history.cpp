// Times the work of keeping dictations, side by side with what it is measured against:
//
//   dictation_history keep     one DictationKeeper.keep into a history of 5000 entries (about
//                              1.3 MB) as its caller waits for it, the history write it leaves
//                              to the writer, and a bare load and save of that file (JSON
//                              decode, encode, atomic write)
//   dictation_history encode <seconds>
//                              the encoding of that much dictation audio, and the same
//                              encoding by the ffmpeg program (whole process)
//
// Each prints one line per side, in milliseconds (the best of five runs). `keep` ends with the
// two figures a reader compares: the caller's wait on its own (keep only queues the write, so
// it has no peer), and the queued write against a bare load and save of the same file.

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "BenchmarkTiming.hpp"
#include "OrvelCore/Dictations/DictationAudio.hpp"
#include "OrvelCore/Dictations/DictationKeeper.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tovrin;
using bench::bestOfFive;

class NoPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() const override { return 0; }
    std::optional<PasteboardSnapshot> snapshot() override { return PasteboardSnapshot{}; }
    void restore(const PasteboardSnapshot&) override {}
    void write(std::string_view, std::span<const PasteboardMarker>) override {}
};

class IdleQueue final : public MainQueue {
public:
    void post(Task) override {}
    TimerID after(std::chrono::nanoseconds, Task) override { return 0; }
    TimerID every(std::chrono::nanoseconds, Task) override { return 0; }
    void cancel(TimerID) override {}
    void runUntil(const std::function<bool()>&) override {}
    bool isMainThread() const override { return true; }
};

int keep() {
    const fs::path folder = fs::temp_directory_path() / "tovrin-dictation-history-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto now = std::chrono::system_clock::now();
    std::vector<DictationHistory::Entry> entries;
    for (int index = 0; index < 5000; ++index) {
        entries.push_back({.id = newUpperCaseUUID(),
                           .date = wholeSeconds(now - std::chrono::seconds(index + 1)),
                           .text = std::string(180, 'w') + " " + std::to_string(index),
                           .kept = FinishedDictation::Kept::pasted,
                           .app = "Text Editor"});
    }
    const std::string bytes = encodeDictationHistory(entries);
    DictationHistory history(folder / "dictations.json", folder / "dictation-audio",
                             [] { return HistoryRetention::forever; });
    NoPasteboard pasteboard;
    IdleQueue queue;
    std::vector<std::function<void()>> writes;
    DictationKeeper keeper({.history = history,
                            .notes = VoiceNotes{RecordingLibrary{folder / "recordings"}},
                            .settings = [] { return DictationSettings{.history = HistoryRetention::forever}; },
                            .pasteboard = pasteboard,
                            .mainQueue = queue,
                            .background = [](std::function<void()>) {},
                            .historyWrites = [&](std::function<void()> task) { writes.push_back(std::move(task)); },
                            .encode = [](const std::vector<float>&, const fs::path&) { return false; }});
    const auto reset = [&] { writeFileAtomically(history.file(), bytes); };
    const auto keepOne = [&] {
        keeper.keep({.text = "one more dictation", .samples = {}, .date = now, .kept = FinishedDictation::Kept::pasted});
    };
    const double kept = bestOfFive(
        [&] {
            reset();
            writes.clear();
        },
        keepOne);
    const double written = bestOfFive(
        [&] {
            reset();
            writes.clear();
            keepOne();
        },
        [&] {
            for (auto& write : writes) write();
        });
    const double bare = bestOfFive(reset, [&] {
        const auto loaded = decodeDictationHistory(*readFile(history.file()));
        writeFileAtomically(history.file(), encodeDictationHistory(loaded));
    });
    std::cout << "history bytes=" << bytes.size() << "\n"
              << "keep, as its caller waits, ms=" << kept << "\n"
              << "its history write, on the writer, ms=" << written << "\n"
              << "bare load and save ms=" << bare << "\n"
              << "the caller's wait: ours " << kept << " ms (keep queues the write and returns)\n"
              << "the history write: ours " << written << " ms (queued write on the writer), theirs " << bare
              << " ms (bare load and save), ours/theirs " << written / bare << "\n";
    fs::remove_all(folder);
    return 0;
}

long peakChildKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

int encode(double seconds) {
    const fs::path folder = fs::temp_directory_path() / "tovrin-dictation-audio-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        const double t = static_cast<double>(index) / 16000.0;
        samples[index] = static_cast<float>(0.3 * std::sin(2 * M_PI * (300 + 200 * std::sin(2 * M_PI * 0.3 * t)) * t));
    }
    {
        std::ofstream raw(folder / "samples.f32", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    FFmpegMediaWriterFactory writers;
    const double ours = bestOfFive([] {}, [&] { encodeDictationAudio(writers, samples, folder / "ours.m4a"); });
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f f32le -ar 16000 -ac 1 -i '" +
                                (folder / "samples.f32").string() + "' -c:a aac -b:a 32k '" +
                                (folder / "theirs.m4a").string() + "'";
    const double theirs = bestOfFive([] {}, [&] {
        if (std::system(command.c_str()) != 0) std::cerr << "ffmpeg failed\n";
    });
    std::cout << "encode " << seconds << " s ms=" << ours << " peak growth KB=" << (after.ru_maxrss - before.ru_maxrss)
              << " (samples KB=" << samples.size() * sizeof(float) / 1024 << ")\n"
              << "ffmpeg ms=" << theirs << " peak KB=" << peakChildKilobytes() << " ratio=" << ours / theirs << "\n";
    fs::remove_all(folder);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "keep") return keep();
    if (mode == "encode" && argc > 2) return encode(std::stod(argv[2]));
    std::cerr << "usage: dictation_history keep | encode <seconds>\n";
    return 2;
}
