// Times the work the Ask page does on the main thread, side by side with a plain read of the
// same files, on a generated library of 1000 transcribed recordings (20 of the last two days):
//
//   read         RecordingLibrary.all, then summary.md and transcript.md of the newest
//                recordings until 60000 characters are read
//   ask          AskModel.ask up to the moment the engine is called
//   suggestions  AskSuggestions.refresh, forced, up to the moment the engine is called
//
// Prints one line per side in milliseconds (the best of five runs) and the ratios to the read.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "BenchmarkTiming.hpp"
#include "OrvelCore/Ask/AskModel.hpp"
#include "OrvelCore/Ask/AskSuggestions.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace {

using namespace tovrin;
using bench::bestOfFive;
using namespace std::chrono_literals;

constexpr int recordingCount = 1000;
constexpr int recentCount = 20;

std::string paragraphText(int seed, std::size_t length) {
    std::string text;
    for (; text.size() < length; ++seed) {
        text += "**[" + std::to_string(seed % 60) + ":0" + std::to_string(seed % 10) + "]** Words said in meeting " +
                std::to_string(seed) + ".\n\n";
    }
    return text;
}

} // namespace

int main() {
    TemporaryFolder folder;
    RecordingLibrary library{folder.path() / "recordings"};
    const Date now = Date{} + std::chrono::hours(24 * 20500);
    for (int index = 0; index < recordingCount; ++index) {
        const Date created = index < recentCount ? now - std::chrono::hours(index + 1) : now - std::chrono::hours(24 * 3 + index);
        RecordingInfo info = library.create(created, RecordingInfo::Kind::screen);
        info.title = "Meeting " + std::to_string(index);
        info.transcript = RecordingInfo::Stage::done;
        library.save(info);
        std::ofstream(library.folder(info.id) / "summary.md") << "## Summary\n\n" << paragraphText(index, 1500);
        std::ofstream(library.folder(info.id) / "transcript.md") << paragraphText(index * 7, 12000);
    }

    const double read = bestOfFive([&] {
        std::size_t characters = 0;
        for (const RecordingInfo& record : library.all()) {
            if (characters > AskModel::recordingsLimit) break;
            for (const char* name : {"summary.md", "transcript.md"}) {
                if (const auto text = readFile(library.folder(record.id) / name)) characters += Unicode::characterCount(*text);
            }
        }
    });

    ManualMainQueue queue;
    queue.setNow(now);
    std::size_t inputSize = 0;
    AskModel model(library, queue, [&](const std::string&, const std::string& input, auto) { inputSize = input.size(); });
    const double ask = bestOfFive([&] {
        model.clear();
        model.ask("What was decided?");
    });

    // Each round ends the engine run it started, so the next refresh starts one again.
    std::function<void(std::optional<std::string>)> reply;
    AskSuggestions suggestions(library, folder.path() / "ask-suggestions.json", queue, queue, [&](const std::string& input, auto done) {
        inputSize = input.size();
        reply = std::move(done);
    });
    double refresh = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto started = std::chrono::steady_clock::now();
        suggestions.refresh(now, true);
        refresh = std::min(refresh, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        if (reply) std::exchange(reply, nullptr)(std::nullopt);
    }

    std::printf("side=read ms=%.2f\n", read);
    std::printf("side=ask ms=%.2f ratio=%.2f\n", ask, ask / read);
    std::printf("side=suggestions ms=%.2f ratio=%.2f\n", refresh, refresh / read);
    return inputSize > 0 ? 0 : 1;
}
