// Times the recording detail view, side by side with what it is measured against, in one run
// (offscreen; best of five unless said):
//
//   poster       the poster of a 1080p recording at 1 s, through the view's player controller
//                (FFmpeg decoding on the poster queue, the picture back on the main queue),
//                beside `ffmpeg -ss 1 -i <file> -frames:v 1 -f null -` less the start of an
//                ffmpeg process that does nothing (`ffmpeg -version`), since ours runs in a
//                process whose FFmpeg is already loaded
//   first paint  a two-hour recording (1,500 transcript paragraphs, 80 notes items) opened:
//                the view made, shown, its documents read and its first picture drawn, beside
//                a QTextDocument laying out the plain text of the same transcript at the
//                transcript column's width
//   tick         one tick of playback: the player's position handed to the view, which
//                follows it (timeline, focus on the notes and transcript) and draws again;
//                the first jumps to 10 minutes, a moment of the closed notes details, and
//                opens them (the line after the figures says whether it did);
//                the median, the 99th percentile and the slowest of 300 ticks (1/30 s
//                apart, from 10 minutes in, the first a frame after the press on play), then
//                tick 0 alone and the median and 99th percentile of the rest, beside 2 ms
//
// The playback of 10 s of 1080p30 against ffplay, its dropped pictures and their distance to
// the sound clock, is `player_playback` (it needs the sound server of scripts/test-env).

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "BenchmarkTiming.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Recordings/RecordingDetailView.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/FakeMediaPlayers.hpp"
#include "Support/FakeMediaReader.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tovrin;
using bench::bestOfFive;
using bench::runQuietly;
using Steady = std::chrono::steady_clock;

double millisecondsSince(Steady::time_point started) {
    return std::chrono::duration<double, std::milli>(Steady::now() - started).count();
}

std::string stamp(int seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// 1,500 paragraphs over two hours, four speakers, about 300 bytes each.
std::string transcript(std::mt19937& random) {
    static const std::vector<std::string> words{"the",    "launch", "budget", "we",     "should", "review",
                                                "design", "and",    "next",   "week",   "deck",   "hiring",
                                                "plan",   "for",    "a",      "customer"};
    static const std::vector<std::string> speakers{"Ana", "Ben", "Carla", "Dev"};
    std::string text = "# Planning review\n\n";
    for (int paragraph = 0; paragraph < 1500; ++paragraph) {
        text += "**[" + stamp(paragraph * 7200 / 1500) + "]** **" + speakers[random() % speakers.size()] + ":** ";
        for (int word = 0; word < 50; ++word)
            text += words[random() % words.size()] + (word == 49 ? ".\n\n" : " ");
    }
    return text;
}

// Notes with 80 items across four sections, each with a time.
std::string notes() {
    std::string text = "<!-- template: meeting -->\nA long planning review of the launch, the budget and the hiring.\n";
    const char* sections[] = {"## Notes", "## Tasks", "## Decisions", "## Questions"};
    int item = 0;
    for (const char* section : sections) {
        text += std::string("\n") + section + "\n";
        for (int i = 0; i < 20; ++i, ++item)
            text += "- Point " + std::to_string(item) + " about the launch plan and what follows from it [" +
                    stamp(item * 90) + "]" + (section[3] == 'T' ? " <!-- owner: Ana -->" : "") + "\n";
    }
    return text;
}

std::string plainParagraphs(const std::string& markdown) {
    std::string plain;
    for (std::size_t at = 0; at < markdown.size();) {
        std::size_t end = markdown.find('\n', at);
        if (end == std::string::npos) end = markdown.size();
        std::string line = markdown.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        std::string bare;
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] != '*') bare += line[i];
        plain += bare + "\n";
    }
    return plain;
}

fs::path makeVideo(const fs::path& folder) {
    const auto video = folder / "full-hd.mp4";
    const auto made = ChildProcess::run(
        "/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10",
                            "-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "veryfast",
                            "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", video.string()});
    if (made.exitCode != 0) {
        std::fprintf(stderr, "cannot make the video: %s\n", made.error.c_str());
        std::exit(1);
    }
    return video;
}

void settle(ManualMainQueue& queue) {
    queue.runUntil([] { return SerialQueue::outstandingTasks() == 0; });
    queue.runPending();
    QApplication::processEvents();
}

// The opening and the tick are functions of their own, so that callgrind can count each alone:
// with `--dump-before=F --dump-after=F`, F the whole name as callgrind prints it (here
// "(anonymous namespace)::playbackTick(tovrin::FakeMediaPlayers::Player&, double,
// tovrin::ManualMainQueue&)"), every other profile written is one call, the second file tick 0's.
[[gnu::noinline]] std::unique_ptr<RecordingDetailView>
openToFirstPaint(const std::function<std::unique_ptr<RecordingDetailView>()>& open, ManualMainQueue& queue) {
    auto view = open();
    view->resize(1280, 800);
    view->show();
    settle(queue);
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&image);
    return view;
}

[[gnu::noinline]] void playbackTick(FakeMediaPlayers::Player& player, double position, ManualMainQueue& queue) {
    player.tick(position);
    queue.runPending();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    TemporaryFolder folder;
    ManualMainQueue queue;
    queue.realTimeLimit = std::chrono::milliseconds(60000);
    SerialQueue posterQueue("detail-bench-posters");

    // Poster -----------------------------------------------------------------------------
    const fs::path video = makeVideo(folder.path());
    FFmpegMediaReader reader;
    FakeMediaPlayers players;
    const std::vector<std::string> ffmpeg{"ffmpeg", "-nostdin", "-loglevel", "quiet", "-ss", "1", "-i", video.string(),
                                          "-frames:v", "1", "-f", "null", "-"};
    runQuietly(ffmpeg); // the same warm page cache for both
    const double ffmpegWhole = bestOfFive([&] { runQuietly(ffmpeg); });
    const double ffmpegStart = bestOfFive([&] { runQuietly({"ffmpeg", "-nostdin", "-loglevel", "quiet", "-version"}); });
    const double ffmpegTime = std::max(ffmpegWhole - ffmpegStart, 0.001);
    int posterWidth = 0;
    const double posterTime = bestOfFive([&] {
        MediaPlayerController controller(queue, posterQueue, reader, players);
        controller.setUrl(video);
        controller.setPosterTime(1.0);
        controller.preparePoster();
        queue.runUntil([&] { return controller.poster().has_value() || SerialQueue::outstandingTasks() == 0; });
        queue.runPending();
        posterWidth = controller.poster() ? controller.poster()->width : 0;
    });

    // First paint ---------------------------------------------------------------------------
    RecordingLibrary library{folder / "Recordings"};
    fs::create_directories(library.root / "long");
    RecordingInfo info;
    info.id = "long";
    info.createdAt = std::chrono::system_clock::now() - std::chrono::hours(3);
    info.duration = 7200;
    info.width = 1920;
    info.height = 1080;
    info.hasMicrophone = true;
    info.title = "Planning review";
    info.videoFile = "long.mp4";
    info.transcript = RecordingInfo::Stage::done;
    info.summary = RecordingInfo::Stage::done;
    library.save(info);
    std::mt19937 random(11);
    const std::string transcriptText = transcript(random);
    std::ofstream(library.root / "long" / "transcript.md") << transcriptText;
    std::ofstream(library.root / "long" / "summary.md") << notes();
    // The view makes its player only for a media file that is on disk: the recording's file
    // is a real one (its poster and length still come from the fake reader, as for two hours).
    fs::copy_file(video, library.root / "long" / "long.mp4");
    FakeMediaReader posters;
    MediaReader::Picture still{.width = 480, .height = 270};
    still.pixels.assign(static_cast<std::size_t>(480) * 270 * 4, 128);
    posters.files[library.root / "long" / "long.mp4"] = {
        .info = MediaReader::Info{.duration = 7200, .width = 1920, .height = 1080}, .pictures = {{1.0, still}}};
    players.playable.insert(library.root / "long" / "long.mp4");
    SettingsStore settings(folder / "settings.json");
    RecordingLive live(queue);
    RecordingsModel model(library, settings, live, queue, queue, folder / "ask-suggestions.json");
    model.reload();
    model.opened = OpenRecording::mine("long");
    auto open = [&] {
        return std::make_unique<RecordingDetailView>(
            model, OpenRecording::mine("long"), RecordingDetailServices{queue, posterQueue, posters, players});
    };
    std::unique_ptr<RecordingDetailView> view;
    const double firstPaint = bestOfFive([&] { view.reset(); }, [&] { view = openToFirstPaint(open, queue); });
    const QString plain = QString::fromStdString(plainParagraphs(transcriptText));
    const double layout = bestOfFive([&] {
        QTextDocument document;
        document.setPlainText(plain);
        document.setTextWidth(560);
        (void)document.documentLayout()->documentSize();
    });

    // Tick -----------------------------------------------------------------------------------
    view->player().play(std::nullopt);
    // The first tick comes a frame after the press on play, while the event loop turns: what the
    // press set going (layout requests that climb the widget tree a level a turn) is over by then.
    for (const auto frame = Steady::now() + std::chrono::milliseconds(33); Steady::now() < frame;) settle(queue);
    auto* player = players.last;
    if (player == nullptr || !view->player().hasPlayer()) {
        std::fprintf(stderr, "the detail view made no player for its recording\n");
        return 1;
    }
    std::vector<double> ticks;
    const bool closedBefore = !view->detail().detailsExpanded();
    for (int tick = 0; tick < 300; ++tick) {
        const auto started = Steady::now();
        playbackTick(*player, 600 + tick / 30.0, queue);
        ticks.push_back(millisecondsSince(started));
    }
    const auto slowest = std::max_element(ticks.begin(), ticks.end()) - ticks.begin();
    const double firstTick = ticks.front();
    std::vector<double> laterTicks(ticks.begin() + 1, ticks.end());
    std::sort(laterTicks.begin(), laterTicks.end());
    std::sort(ticks.begin(), ticks.end());

    // Each line: ours, then what it is measured against, then ours over that.
    const auto line = [](const char* what, double ours, const char* peer, double theirs) {
        std::printf("%-44s ours %9.3f ms   %-40s %9.3f ms   ratio %7.3f\n", what, ours, peer, theirs, ours / theirs);
    };
    std::printf("ffmpeg -ss 1 -frames:v 1 takes %.3f ms as a whole process, of which %.3f ms its start\n", ffmpegWhole,
                ffmpegStart);
    std::printf("the poster is %d pixels wide\n", posterWidth);
    line("poster at 1 s of a 1080p file", posterTime, "ffmpeg less its start", ffmpegTime);
    line("two-hour recording, open to first paint", firstPaint, "QTextDocument layout of its transcript", layout);
    constexpr double tickGoal = 2;
    line("playback tick, median of 300", ticks[ticks.size() / 2], "the goal", tickGoal);
    line("playback tick, 99th of 300", ticks[ticks.size() * 99 / 100], "the goal", tickGoal);
    line("playback tick, slowest of 300", ticks.back(), "the goal", tickGoal);
    line("playback tick 0, the jump", firstTick, "the goal", tickGoal);
    line("playback ticks 1-299, median", laterTicks[laterTicks.size() / 2], "the goal", tickGoal);
    line("playback ticks 1-299, 99th", laterTicks[laterTicks.size() * 99 / 100], "the goal", tickGoal);
    std::printf("the slowest tick was tick %ld\n", static_cast<long>(slowest));
    // The work of the first tick beside the others': the jump to 10 minutes reaches a moment
    // of the closed notes details, which that tick opens (they are made and laid out with the
    // view, so the tick only shows and draws them).
    std::printf("tick 0 %s the notes details; ticks 1-299 move the playhead and the focus only\n",
                closedBefore && view->detail().detailsExpanded() ? "opened" : "did not open");
    view.reset();
    return 0;
}
