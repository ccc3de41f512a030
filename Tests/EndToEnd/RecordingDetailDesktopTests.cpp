// The detail screen of a recording on the desktop of scripts/test-env: its pictures come from
// FFmpeg and its sound goes to the test session's speaker, and "Show in File Manager" asks the
// file manager on the session bus.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

#include "EndToEnd/DictationDesktop.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Recordings/PlayerSurface.hpp"
#include "OrvelUI/Recordings/RecordingDetailView.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/PulseAudioFilePlayers.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/FakeFileManager.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/SpeakerMonitor.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int videoWidth = 320;
constexpr int videoHeight = 180;

// The number of a picture of the fixture: its red tells the frame within ten (in steps of
// 25), its green the tens (in steps of 8); the colours of the middle pixel are read.
int frameNumber(const MediaReader::Picture& picture) {
    const std::size_t middle = (static_cast<std::size_t>(picture.height / 2) * picture.width + picture.width / 2) * 4;
    const int red = picture.pixels.at(middle);
    const int green = picture.pixels.at(middle + 1);
    return static_cast<int>(std::lround(green / 8.0)) * 10 + static_cast<int>(std::lround(red / 25.0));
}

class RecordingDetailDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = DictationDesktop::missing()) GTEST_SKIP() << *why;
        if (!std::getenv("TOVRIN_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
        // The application of one test, gone when the test ends: the theme's fonts must not
        // outlive it into the exit handlers.
        if (!qApp) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            application = std::make_unique<QApplication>(argc, argv);
        }
        theme = std::make_unique<ThemeEnvironment>(queue, queue);
        fs::create_directories(library.folder("talk"));
        makeVideo(library.file("talk", "talk.mp4"));
        RecordingInfo info;
        info.id = "talk";
        info.createdAt = Date(std::chrono::seconds(1'749'990'000));
        info.duration = 10;
        info.width = videoWidth;
        info.height = videoHeight;
        info.hasMicrophone = true;
        info.title = "Numbered frames";
        info.videoFile = "talk.mp4";
        info.transcript = RecordingInfo::Stage::done;
        info.summary = RecordingInfo::Stage::done;
        library.save(info);
        std::ofstream(library.file("talk", "summary.md"))
            << "The pictures count up.\n\n## Tasks\n\n- Check the fourth second [0:04]\n- Check the seventh [0:07]\n";
        model.reload();
        model.opened = OpenRecording::mine("talk");
    }

    void TearDown() override {
        view.reset();
        theme.reset();
    }

    // Gone after everything else of the test.
    static inline int argc = 1;
    static inline char name[] = "EndToEndTests";
    static inline char* argv[] = {name, nullptr};

    // Ten seconds at 30 pictures a second, each numbered by its colour, with a tone, as H.264
    // and AAC.
    static void makeVideo(const fs::path& file) {
        const auto made = ChildProcess::run(
            "/usr/bin/ffmpeg",
            {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
             "color=c=black:size=320x180:rate=30:duration=10,format=rgb24,"
             "geq=r='mod(N\\,10)*25':g='floor(N/10)*8':b='128'",
             "-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "60",
             "-c:a", "aac", "-shortest", file.string()});
        ASSERT_EQ(made.exitCode, 0) << made.error;
    }

    // The picture FFmpeg itself decodes as the one on screen at `seconds`. Its -ss gives the
    // first picture that starts at or after a time; the one on screen is the last that started
    // at or before it, so the time is taken back to the start of its picture (30 a second).
    static MediaReader::Picture decodedAt(const fs::path& file, double seconds) {
        seconds = std::floor(seconds * 30 + 1e-6) / 30;
        const auto decoded = ChildProcess::run("/usr/bin/ffmpeg",
                                               {"-nostdin", "-loglevel", "error", "-ss", std::to_string(seconds), "-i",
                                                file.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
        EXPECT_EQ(decoded.exitCode, 0) << decoded.error;
        MediaReader::Picture picture{.width = videoWidth, .height = videoHeight};
        picture.pixels.assign(decoded.output.begin(), decoded.output.end());
        EXPECT_EQ(picture.pixels.size(), static_cast<std::size_t>(videoWidth) * videoHeight * 4);
        return picture;
    }

    void open() {
        view = std::make_unique<RecordingDetailView>(
            model, OpenRecording::mine("talk"),
            RecordingDetailServices{.mainQueue = queue, .renderQueue = renderQueue, .reader = reader, .players = players,
                                    .workspace = &workspace});
        view->resize(1000, 720);
        view->show();
        settle();
    }

    void settle() {
        queue.runUntil([] { return SerialQueue::outstandingTasks() == 0; });
        queue.runPending();
        QApplication::processEvents();
    }

    // Lets the player's ticks and pictures reach the view for `span` of real time.
    void runFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            queue.runPending();
            QApplication::processEvents();
            std::this_thread::sleep_for(10ms);
        }
    }

    PlayerSurface* surface() const {
        for (QWidget* child : view->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<PlayerSurface*>(child)) return found;
        return nullptr;
    }

    static void key(QWidget& widget, int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
    }

    static void click(QWidget& widget, QPointF at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&widget, &event);
        }
    }

    std::unique_ptr<QApplication> application;
    TemporaryFolder folder;
    ManualMainQueue queue;
    std::unique_ptr<ThemeEnvironment> theme;
    RecordingLibrary library{folder / "Recordings"};
    SettingsStore settings{folder / "settings.json"};
    RecordingLive live{queue};
    RecordingsModel model{library, settings, live, queue, queue};
    FFmpegMediaReader reader;
    PulseAudioFilePlayers players{reader, &queue};
    SerialQueue renderQueue{"poster rendering"};
    QtWorkspace workspace;
    std::unique_ptr<RecordingDetailView> view;
};

TEST_F(RecordingDetailDesktop, thePosterAndATimelineClickShowThePicturesFFmpegDecodesThere) {
    open();
    const fs::path video = library.file("talk", "talk.mp4");
    ASSERT_TRUE(view->player().poster());
    EXPECT_EQ(view->player().posterTime(), 4) << "the still shows the first task's moment";
    const int posterNumber = frameNumber(*view->player().poster());
    EXPECT_EQ(posterNumber, frameNumber(decodedAt(video, 4)));
    EXPECT_EQ(posterNumber, 120);

    // A click on the track, away from the task marks, plays from the time under it. The first
    // picture after that seek is kept as it arrives.
    ASSERT_TRUE(view->timeline());
    VideoTimelineView& timeline = *view->timeline();
    std::optional<MediaReader::Picture> first;
    const std::uint64_t before = view->player().frameCount();
    const Connection catching = view->player().changed.connect([&] {
        if (!first && view->player().frameCount() > before && view->player().frame()) first = view->player().frame();
    });
    const QPointF at(timeline.width() * 0.6, timeline.height() / 2.0);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, timeline.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&timeline, &event);
    }
    ASSERT_TRUE(view->player().hasPlayer()) << "the click started the player";
    const double clicked = view->player().time();
    EXPECT_GT(clicked, 4.5);
    EXPECT_LT(clicked, 7.5);
    queue.runUntil([&] { return first.has_value(); });
    view->player().pausePlayer();
    view->player().setPlaying(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, videoWidth);
    EXPECT_EQ(frameNumber(*first), frameNumber(decodedAt(video, clicked))) << "at " << clicked << " s";
}

TEST_F(RecordingDetailDesktop, theInlineControlsSeekExactlyTurnTheSoundDownAndWorkInFullScreen) {
    open();
    PlayerSurface* inlineSurface = surface();
    ASSERT_TRUE(inlineSurface);
    MediaPlayerController& player = view->player();
    const fs::path video = library.file("talk", "talk.mp4");

    // Space plays from the still's moment and, once it plays, pauses.
    key(*inlineSurface, Qt::Key_Space);
    ASSERT_TRUE(player.hasPlayer());
    queue.runUntil([&] { return player.time() > 4.3; });
    key(*inlineSurface, Qt::Key_Space);
    EXPECT_FALSE(player.playing());
    runFor(300ms); // the pictures decoded before the pause are in

    // Paused, a press on the scrubber seeks exactly: the picture that shows is the one FFmpeg
    // itself decodes there, and playback stays paused.
    const QRectF track = inlineSurface->controlRect(PlayerControls::Part::track);
    ASSERT_GT(track.width(), 0);
    std::uint64_t before = player.frameCount();
    click(*inlineSurface, {track.left() + track.width() * 0.75, track.center().y()});
    const double target = player.time();
    EXPECT_NEAR(target, 7.5, 0.2);
    queue.runUntil([&] { return player.frameCount() > before; });
    EXPECT_EQ(frameNumber(*player.frame()), frameNumber(decodedAt(video, target))) << "at " << target << " s";
    EXPECT_FALSE(player.playing());

    // Back near the start and playing: muted, the speaker is silent while the pictures go on;
    // unmuted it plays again.
    click(*inlineSurface, {track.left() + track.width() * 0.1, track.center().y()});
    key(*inlineSurface, Qt::Key_Space);
    ASSERT_TRUE(player.playing());
    click(*inlineSurface, inlineSurface->controlRect(PlayerControls::Part::mute).center());
    ASSERT_TRUE(player.muted());
    runFor(200ms);
    before = player.frameCount();
    const float whileMuted = heardWhile(folder.path(), [&] { runFor(600ms); });
    EXPECT_LT(whileMuted, 0.01f) << "the speaker played while muted";
    EXPECT_GT(player.frameCount(), before) << "the pictures go on";
    click(*inlineSurface, inlineSurface->controlRect(PlayerControls::Part::mute).center());
    const float unmuted = heardWhile(folder.path(), [&] { runFor(600ms); });
    EXPECT_GT(unmuted, 0.1f) << "the monitor of ci_speaker heard nothing once unmuted";

    // Full screen has the same controls: its scrubber seeks, its volume slider turns the sound
    // down to nothing, Space pauses there, and Escape comes back.
    click(*inlineSurface, inlineSurface->fullScreenRect().center());
    PlayerSurface* whole = inlineSurface->fullScreenSurface();
    ASSERT_TRUE(whole);
    runFor(300ms);
    ASSERT_GT(whole->width(), inlineSurface->width());
    const QRectF wideTrack = whole->controlRect(PlayerControls::Part::track);
    click(*whole, {wideTrack.left() + wideTrack.width() * 0.2, wideTrack.center().y()});
    EXPECT_NEAR(player.time(), 2.0, 0.2);
    EXPECT_TRUE(player.playing()) << "a seek while playing plays on";
    const QRectF slider = whole->controlRect(PlayerControls::Part::volume);
    click(*whole, {slider.left(), slider.center().y()});
    EXPECT_EQ(player.volume(), 0);
    runFor(200ms);
    const float turnedDown = heardWhile(folder.path(), [&] { runFor(600ms); });
    EXPECT_LT(turnedDown, 0.01f) << "the speaker played at volume 0";
    EXPECT_GT(player.time(), 2.3) << "playback went on from the full screen's seek";
    key(*whole, Qt::Key_Space);
    EXPECT_FALSE(player.playing());
    key(*whole, Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(inlineSurface->isShowingFullScreen()) << "Escape leaves full screen";
}

TEST_F(RecordingDetailDesktop, aStillIsThePictureOnScreenAtItsTime) {
    const fs::path video = library.file("talk", "talk.mp4");
    const struct {
        double time;
        int frame;
    } cases[] = {
        {1.0, 30},      // on the start of a picture
        {4.0, 120},     // the tolerance reaches back to 119, which is no longer on screen
        {4.01, 120},    // between two starts
        {4.02, 120},    // a second time near the first still gets the picture before both
        {6.03125, 180}, // just before the next start
        {9.99, 299},    // the last picture, shown to the end of the file
    };
    std::vector<double> times;
    for (const auto& c : cases) times.push_back(c.time);
    std::map<double, int> read;
    reader.readPictures(video, times, MediaPlayerController::posterTolerance,
                        [&](double time, const MediaReader::Picture& picture) { read[time] = frameNumber(picture); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        ASSERT_TRUE(read.contains(c.time));
        EXPECT_EQ(read[c.time], c.frame);
        EXPECT_EQ(frameNumber(decodedAt(video, c.time)), c.frame) << "as FFmpeg decodes the picture on screen then";
    }
}

TEST_F(RecordingDetailDesktop, showInFileManagerHandsTheMediaFileToTheFileManager) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the session bus of scripts/test-env";
    FakeFileManager fileManager;
    if (!fileManager.available()) GTEST_SKIP() << "another file manager holds org.freedesktop.FileManager1 on this bus";
    open();
    const auto menu = view->buildMoreMenu();
    ASSERT_TRUE(menu);
    QAction* reveal = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Show in File Manager") reveal = action;
    ASSERT_TRUE(reveal);
    reveal->trigger();
    settle();
    const std::string uri = "file://" + library.file("talk", "talk.mp4").string();
    EXPECT_EQ(fileManager.calls(), (std::vector<std::string>{"ShowItems " + uri}));
}

// Notes the chosen engine could not write say so, with the reason and the way to the settings,
// never that nothing was said; the settings button opens the Recording settings.
TEST_F(RecordingDetailDesktop, notesTheEngineCouldNotWriteSayWhyAndLeadToTheSettings) {
    RecordingInfo info = *library.load("talk");
    info.summary = RecordingInfo::Stage::skipped;
    info.summaryFailureCode = "engine_unavailable";
    info.summaryFailure = "Tovrin AI is not available in this build. Choose Claude Code or Codex for the summary in "
                          "Settings › Recording.";
    library.save(info);
    fs::remove(library.file("talk", "summary.md"));
    int settingsOpened = 0;
    model.onOpenRecordingSettings = [&] { ++settingsOpened; };
    model.reload();
    open();

    std::vector<std::string> labels;
    for (const QLabel* label : view->findChildren<QLabel*>())
        if (label->isVisibleTo(view.get())) labels.push_back(label->text().toStdString());
    const auto shows = [&](const std::string& text) {
        return std::find(labels.begin(), labels.end(), text) != labels.end();
    };
    EXPECT_FALSE(shows("No speech in the recording"));
    EXPECT_TRUE(shows("Couldn’t write the summary")) << ::testing::PrintToString(labels);
    EXPECT_TRUE(shows(*info.summaryFailure));
    QAbstractButton* openSettings = nullptr;
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
        if (button->text() == "Open Settings") openSettings = button;
    ASSERT_TRUE(openSettings);
    openSettings->click();
    settle();
    EXPECT_EQ(settingsOpened, 1);
}

// The More menu waits while the media file is saved and opens as soon as that is over, in the
// view already open.
TEST_F(RecordingDetailDesktop, theMoreMenuOpensOnceTheRecordingIsSaved) {
    live.begin("talk", RecordingLive::Step::saving);
    open();
    ASSERT_TRUE(view->moreButton());
    EXPECT_FALSE(view->moreButton()->isEnabled());
    live.begin("talk", RecordingLive::Step::transcribing);
    settle();
    EXPECT_TRUE(view->moreButton()->isEnabled());
    live.end("talk");
    settle();
    EXPECT_TRUE(view->moreButton()->isEnabled());
}

} // namespace
} // namespace tovrin
