#include "OrvelCore/Recordings/PlayerController.hpp"

#include <condition_variable>
#include <limits>
#include <mutex>

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Support/FakeMediaPlayers.hpp"
#include "Support/FakeMediaReader.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;
using Seek = FakeMediaPlayers::Seek;

const fs::path video = "/media/talk.mp4";

// A picture whose width tells which moment it was read at.
MediaReader::Picture pictureOfWidth(int width, int height = 2) {
    return {.width = width, .height = height,
            .pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0x80)};
}

// Holds the render queue until `release`, so that a test can act while a poster renders.
// The queue's task shares the latch, which may outlive the gate.
class QueueGate {
public:
    explicit QueueGate(SerialQueue& queue) {
        queue.post([latch = m_latch] {
            std::unique_lock lock(latch->mutex);
            latch->wake.wait(lock, [&] { return latch->open; });
        });
    }
    ~QueueGate() { release(); }
    void release() {
        std::lock_guard lock(m_latch->mutex);
        m_latch->open = true;
        m_latch->wake.notify_all();
    }

private:
    struct Latch {
        std::mutex mutex;
        std::condition_variable wake;
        bool open = false;
    };
    std::shared_ptr<Latch> m_latch = std::make_shared<Latch>();
};

class PlayerControllerTest : public ::testing::Test {
protected:
    PlayerControllerTest() {
        players.playable.insert(video);
        m_counting = controller.changed.connect([this] { ++changes; });
    }

    // Waits until every rendering has finished and brought its result back.
    void settle() {
        mainQueue.runUntil([] { return SerialQueue::outstandingTasks() == 0; });
        mainQueue.runPending();
    }

    void addVideo(const fs::path& file, std::optional<double> duration, std::map<double, MediaReader::Picture> pictures) {
        reader.files[file] = {.info = MediaReader::Info{.duration = duration, .width = 4, .height = 2},
                              .pictures = std::move(pictures)};
    }

    ManualMainQueue mainQueue;
    FakeMediaReader reader;
    FakeMediaPlayers players;
    int changes = 0;
    SerialQueue renderQueue{"poster rendering"};
    MediaPlayerController controller{mainQueue, renderQueue, reader, players};

private:
    Connection m_counting;
};

TEST_F(PlayerControllerTest, withoutAFileNeitherPosterNorPlayChangesAnything) {
    controller.preparePoster();
    controller.play(std::nullopt);
    controller.play(42.0);
    settle();
    EXPECT_EQ(players.opened, 0);
    EXPECT_FALSE(controller.hasPlayer());
    EXPECT_FALSE(controller.poster());
    EXPECT_EQ(controller.time(), 0);
    EXPECT_FALSE(controller.playing());
    EXPECT_EQ(controller.posterTime(), 1.0);
    EXPECT_EQ(changes, 0);
}

TEST_F(PlayerControllerTest, takesThePosterAtTheRequestedTimeOrJustBeforeTheEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::optional<double> duration; // none: probing fails
        double requested;
        double frameTime;
    } cases[] = {
        {"a 10 s video at the default time", 10.0, 1.0, 1.0},
        {"a half-second clip moves to 0.1 s before its end", 0.5, 1.0, 0.4},
        {"a clip shorter than a tenth of a second starts at 0", 0.05, 1.0, 0.0},
        {"an unreadable length takes the frame 0.1 s earlier", std::nullopt, 3.0, 2.9},
        {"an unreadable length near the start stays at 0", std::nullopt, 0.05, 0.0},
        {"an unknown length keeps the requested time", nan, 7.0, 7.0},
        {"a time past the end", 60.0, 3725.0, 59.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualMainQueue queue;
        MediaPlayerController player{queue, renderQueue, reader, players};
        const fs::path file = "/media/clip.mp4";
        reader.files[file] = {.pictures = {{c.frameTime, pictureOfWidth(7)}}};
        if (c.duration) reader.files[file].info = MediaReader::Info{.duration = c.duration, .width = 7, .height = 2};
        player.setUrl(file);
        player.setPosterTime(c.requested);
        player.preparePoster();
        EXPECT_EQ(player.time(), c.requested) << "the requested time shows while the frame renders";
        EXPECT_FALSE(player.poster());
        queue.runUntil([] { return SerialQueue::outstandingTasks() == 0; });
        queue.runPending();
        EXPECT_NEAR(player.posterTime(), c.frameTime, 1e-9);
        EXPECT_NEAR(player.time(), c.frameTime, 1e-9);
        ASSERT_TRUE(player.poster());
        EXPECT_EQ(player.poster()->width, 7);
    }
}

TEST_F(PlayerControllerTest, learnsTheMediasLengthFromThePosterOrThePlayerAndKeepsASeekWithinIt) {
    // A file: its probe with the poster says it; a play past the end shows the end at once.
    addVideo(video, 42.0, {{1.0, pictureOfWidth(4)}});
    controller.setUrl(video);
    EXPECT_FALSE(controller.length());
    controller.preparePoster();
    mainQueue.runUntil([&] { return controller.poster().has_value(); });
    EXPECT_EQ(controller.length(), 42.0);
    controller.play(1e300);
    EXPECT_EQ(controller.time(), 42.0);
    controller.setUrl(fs::path("/media/other.mp4"));
    EXPECT_EQ(controller.length(), 42.0) << "the player made for the first file is kept, and so is its length";

    // A stream is not probed: the player says it once it is made.
    const std::string address = "https://bucket.example.com/members/bob/r/recording.mp4";
    players.streamable.insert(address);
    players.mediaLength = 600.0;
    MediaPlayerController streamed{mainQueue, renderQueue, reader, players};
    streamed.setStream(address);
    streamed.play(std::numeric_limits<double>::infinity());
    EXPECT_EQ(streamed.length(), 600.0);
    EXPECT_EQ(streamed.time(), 600.0);

    // Nothing says it: the time is held within the longest a recording lasts.
    players.mediaLength.reset();
    MediaPlayerController unknown{mainQueue, renderQueue, reader, players};
    unknown.setUrl(video);
    unknown.play(1e300);
    EXPECT_FALSE(unknown.length());
    EXPECT_EQ(unknown.time(), 359999);
    unknown.play(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(unknown.time(), 0);
}

// A streamed player opens after it was made, and only then knows the media's length: the
// first tick brings it, in place of the length the teammate's entry claimed.
TEST_F(PlayerControllerTest, aStreamsLengthComesWithTheFirstTickAfterItOpened) {
    const std::string address = "https://bucket.example.com/members/bob/r/recording.mp4";
    players.streamable.insert(address);
    MediaPlayerController streamed{mainQueue, renderQueue, reader, players};
    streamed.setStream(address);
    streamed.play(std::nullopt);
    EXPECT_FALSE(streamed.length());
    int changes = 0;
    const auto subscription = streamed.changed.connect([&] { ++changes; });
    players.last->mediaLength = 18.0;
    players.last->tick(6.0);
    EXPECT_EQ(streamed.length(), 18.0);
    EXPECT_EQ(streamed.time(), 6.0);
    EXPECT_EQ(changes, 1);
}

TEST_F(PlayerControllerTest, aFileWithoutPicturesGivesNoPosterAndKeepsItsTime) {
    reader.files[video] = {.info = MediaReader::Info{.duration = 30.0, .audioChannels = {1}}};
    controller.setUrl(video);
    controller.setPosterTime(5.0);
    controller.preparePoster();
    settle();
    EXPECT_FALSE(controller.poster());
    EXPECT_EQ(controller.posterTime(), 5.0);
    EXPECT_EQ(controller.time(), 5.0);
}

TEST_F(PlayerControllerTest, scalesALargePosterDownToFitItsLimitKeepingItsProportions) {
    addVideo(video, 10.0, {{1.0, pictureOfWidth(3200, 1800)}});
    controller.setUrl(video);
    controller.preparePoster();
    settle();
    ASSERT_TRUE(controller.poster());
    EXPECT_EQ(controller.poster()->width, 1600);
    EXPECT_EQ(controller.poster()->height, 900);
    EXPECT_EQ(controller.poster()->pixels.size(), 1600u * 900u * 4u);
}

TEST_F(PlayerControllerTest, theFirstPlayMakesOnePlayerAndSeeksExactlyToItsStart) {
    const struct {
        const char* name;
        std::optional<double> from;
        double start;
    } cases[] = {
        {"no time starts at the poster time", std::nullopt, 1.0},
        {"a given time", 42.0, 42.0},
        {"zero is a time, not the poster time", 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualMainQueue queue;
        MediaPlayerController player{queue, renderQueue, reader, players};
        player.setUrl(video);
        player.play(c.from);
        ASSERT_TRUE(player.hasPlayer());
        EXPECT_EQ(player.time(), c.start);
        EXPECT_TRUE(player.playing());
        EXPECT_EQ(players.last->seeks, (std::vector<Seek>{{c.start, true}}));
        EXPECT_EQ(players.last->plays, 1);
    }
}

TEST_F(PlayerControllerTest, resumesWithoutSeekingAndSeeksExactlyWhenGivenATime) {
    controller.setUrl(video);
    controller.play(std::nullopt);
    FakeMediaPlayers::Player& player = *players.last;
    player.tick(6.3);
    controller.pausePlayer();
    controller.setPlaying(false);
    controller.play(std::nullopt);
    EXPECT_EQ(player.seeks.size(), 1u) << "a resume does not seek";
    EXPECT_EQ(controller.time(), 6.3);
    EXPECT_TRUE(controller.playing());

    player.seeks.clear();
    controller.play(42.5);
    EXPECT_EQ(controller.time(), 42.5) << "the time shows before the seek is done";
    EXPECT_EQ(player.seeks, (std::vector<Seek>{{42.5, true}}));
    EXPECT_EQ(players.opened, 1) << "the player is kept";
    EXPECT_EQ(player.plays, 3);
}

TEST_F(PlayerControllerTest, theVolumeAndTheMuteReachThePlayerAndHoldForOneMadeLater) {
    // Set before the first play: the player made then starts at that level.
    controller.setUrl(video);
    controller.setVolume(0.4);
    EXPECT_EQ(controller.volume(), 0.4);
    controller.play(std::nullopt);
    FakeMediaPlayers::Player& player = *players.last;
    EXPECT_EQ(player.volume, 0.4);

    const struct {
        const char* name;
        std::optional<double> level;
        std::optional<bool> muted;
        double heard; // the level the player is given
    } steps[] = {
        {"muted: silent", std::nullopt, true, 0.0},
        {"a new level while muted stays silent", 0.7, std::nullopt, 0.0},
        {"unmuted: the level kept meanwhile", std::nullopt, false, 0.7},
        {"above the range", 1.5, std::nullopt, 1.0},
        {"below it", -0.2, std::nullopt, 0.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = changes;
        if (step.level) controller.setVolume(*step.level);
        if (step.muted) controller.setMuted(*step.muted);
        EXPECT_EQ(player.volume, step.heard);
        EXPECT_EQ(changes, before + 1) << "the views hear of it";
    }
    EXPECT_EQ(controller.volume(), 0.0);
    EXPECT_FALSE(controller.muted());
}

TEST_F(PlayerControllerTest, followsThePlayersStatusOnEveryTick) {
    controller.setUrl(video);
    controller.play(std::nullopt);
    FakeMediaPlayers::Player& player = *players.last;
    const struct {
        PlaybackStatus status;
        bool playing;
    } cases[] = {
        {PlaybackStatus::waiting, true},
        {PlaybackStatus::playing, true},
        {PlaybackStatus::paused, false}, // a pause through the player's own controls
        {PlaybackStatus::playing, true},
    };
    double at = 1.0;
    for (const auto& c : cases) {
        at += 0.1;
        player.currentStatus = c.status;
        player.tick(at);
        EXPECT_EQ(controller.playing(), c.playing);
        EXPECT_DOUBLE_EQ(controller.time(), at);
    }
}

TEST_F(PlayerControllerTest, keepsTheLatestPictureOfThePlayer) {
    controller.setUrl(video);
    controller.play(std::nullopt);
    EXPECT_FALSE(controller.frame());
    players.last->onFrame(pictureOfWidth(3));
    players.last->onFrame(pictureOfWidth(5));
    ASSERT_TRUE(controller.frame());
    EXPECT_EQ(controller.frame()->width, 5);
    EXPECT_EQ(controller.frameCount(), 2u);
}

TEST_F(PlayerControllerTest, theEndRewindsAndTheNextPlayStartsFromTheBeginning) {
    controller.setUrl(video);
    controller.play(std::nullopt);
    FakeMediaPlayers::Player& player = *players.last;
    player.tick(9.9);
    player.end();
    EXPECT_FALSE(controller.playing());
    EXPECT_EQ(controller.time(), 0);
    EXPECT_EQ(player.seeks.back(), (Seek{0, false}));

    controller.play(std::nullopt);
    EXPECT_EQ(player.seeks.size(), 2u) << "no seek back to the poster time";
    EXPECT_EQ(player.position(), 0);
    EXPECT_TRUE(controller.playing());
}

TEST_F(PlayerControllerTest, dropsAPosterThatNoLongerMatchesWhenItArrives) {
    const fs::path other = "/media/other.mp4";
    addVideo(video, 10.0, {{1.0, pictureOfWidth(4)}, {2.0, pictureOfWidth(5)}});
    addVideo(other, 10.0, {{1.0, pictureOfWidth(6)}});
    const struct {
        const char* name;
        std::function<void(MediaPlayerController&)> meanwhile;
        std::optional<int> posterWidth;
    } cases[] = {
        {"playback started", [](MediaPlayerController& player) { player.play(std::nullopt); }, std::nullopt},
        {"the file changed", [&](MediaPlayerController& player) { player.setUrl(other); }, std::nullopt},
        {"the file changed and its own poster was asked for",
         [&](MediaPlayerController& player) {
             player.setUrl(other);
             player.preparePoster();
         },
         6},
        {"the poster time moved and the last request wins",
         [](MediaPlayerController& player) {
             player.setPosterTime(2.0);
             player.preparePoster();
         },
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualMainQueue queue;
        MediaPlayerController player{queue, renderQueue, reader, players};
        player.setUrl(video);
        {
            QueueGate gate(renderQueue);
            player.preparePoster();
            c.meanwhile(player);
        }
        queue.runUntil([] { return SerialQueue::outstandingTasks() == 0; });
        queue.runPending();
        if (c.posterWidth) {
            ASSERT_TRUE(player.poster());
            EXPECT_EQ(player.poster()->width, *c.posterWidth);
        } else {
            EXPECT_FALSE(player.poster());
        }
    }
}

TEST_F(PlayerControllerTest, aPosterPreparedOnceAPlayerExistsDoesNothing) {
    addVideo(video, 10.0, {{1.0, pictureOfWidth(4)}});
    controller.setUrl(video);
    controller.play(3.0);
    controller.preparePoster();
    settle();
    EXPECT_EQ(controller.time(), 3.0);
    EXPECT_FALSE(controller.poster());
}

TEST_F(PlayerControllerTest, aRenderingThatOutlivesItsControllerIsDropped) {
    addVideo(video, 10.0, {{1.0, pictureOfWidth(4)}});
    {
        QueueGate gate(renderQueue);
        auto player = std::make_unique<MediaPlayerController>(mainQueue, renderQueue, reader, players);
        player->setUrl(video);
        player->preparePoster();
        player.reset();
    }
    settle();
    SUCCEED() << "the late result found no controller and touched nothing";
}

TEST_F(PlayerControllerTest, aFileThatCannotBeOpenedForPlayingIsLoggedAndLeavesItStopped) {
    LogCapture log;
    controller.setUrl("/media/missing.mp4");
    controller.play(std::nullopt);
    EXPECT_FALSE(controller.hasPlayer());
    EXPECT_FALSE(controller.playing());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("missing.mp4"));
}

TEST_F(PlayerControllerTest, playsAStreamWhenThereIsNoFileAndKeepsItsAddressOutOfTheLog) {
    const std::string address = "https://bucket.example.com/members/bob/r/recording.mp4?X-Amz-Signature=abc";
    players.streamable.insert(address);
    controller.setStream(address);
    EXPECT_TRUE(controller.hasMedia());
    // A reader that does not stream gives no poster, and says so without the address.
    {
        LogCapture log;
        controller.preparePoster();
        settle();
        EXPECT_FALSE(controller.poster());
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_FALSE(log.contains("Signature"));
    }
    controller.play(12.0);
    ASSERT_TRUE(controller.hasPlayer());
    EXPECT_EQ(players.streams, std::vector<std::string>{address});
    EXPECT_EQ(players.opened, 0);
    EXPECT_EQ(players.last->seeks, (std::vector<Seek>{{12.0, true}}));
    EXPECT_TRUE(controller.playing());
    // The stream broke off: the player pauses, and the next tick says so.
    players.last->currentStatus = PlaybackStatus::paused;
    players.last->tick(30.0);
    EXPECT_FALSE(controller.playing());
    EXPECT_EQ(controller.time(), 30.0);

    MediaPlayerController refused{mainQueue, renderQueue, reader, players};
    refused.setStream("https://bucket.example.com/gone.mp4?X-Amz-Signature=secret");
    LogCapture log;
    refused.play(std::nullopt);
    EXPECT_FALSE(refused.hasPlayer());
    EXPECT_FALSE(refused.playing());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(log.contains("secret"));

    // A local file, when there is one, is played rather than the stream.
    const std::size_t streamsBefore = players.streams.size();
    MediaPlayerController both{mainQueue, renderQueue, reader, players};
    both.setUrl(video);
    both.setStream(address);
    both.play(std::nullopt);
    EXPECT_EQ(players.opened, 1);
    EXPECT_EQ(players.streams.size(), streamsBefore);
}

TEST(PlayerSurfaceAspectTest, comesFromTheRecordsSizeOrFallsBackToOnePointSix) {
    const struct {
        std::optional<int> width;
        std::optional<int> height;
        double aspect;
    } cases[] = {
        {1920, 1080, 1920.0 / 1080}, {1080, 1920, 1080.0 / 1920}, {std::nullopt, 1080, 1.6},
        {1920, std::nullopt, 1.6},   {1920, 0, 1.6},              {0, 1080, 1.6},
        {1, 1, 1.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(playerSurfaceAspect(c.width, c.height), c.aspect);
}

} // namespace
} // namespace tovrin
