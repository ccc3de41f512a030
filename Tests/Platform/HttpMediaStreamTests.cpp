#include "Platform/Linux/HttpMediaStream.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// A plain HTTP server on 127.0.0.1 with one object at /media.mp4, which it serves in ranges
// as object stores do, or answers with the fault the test sets.
class MediaServer {
public:
    enum class Fault { none, redirect, missing, cut, wholeObject };

    explicit MediaServer(std::string object)
        : m_object(std::move(object)) {
        m_server.Get("/media.mp4", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                m_ranges.push_back(request.get_header_value("Range"));
            }
            switch (fault.load()) {
            case Fault::redirect: response.set_redirect("/elsewhere.mp4"); return;
            case Fault::missing: response.status = 404; return;
            case Fault::cut:
                // Promises the range and breaks off after a few bytes.
                response.set_content_provider(
                    4096, "video/mp4", [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                        sink.write(m_object.data(), 100);
                        return false;
                    });
                return;
            case Fault::wholeObject: response.set_content(m_object, "video/mp4"); return;
            case Fault::none: break;
            }
            // Ranges are answered by the server library from the whole content.
            response.set_content(m_object, "video/mp4");
        });
        m_server.Get("/elsewhere.mp4", [this](const httplib::Request&, httplib::Response& response) {
            followed = true;
            response.set_content(m_object, "video/mp4");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~MediaServer() {
        m_server.stop();
        m_thread.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/media.mp4?X-Amz-Signature=s3cr3t"; }
    std::vector<std::string> ranges() const {
        std::lock_guard lock(m_mutex);
        return m_ranges;
    }

    std::atomic<Fault> fault{Fault::none};
    std::atomic<bool> followed{false};

private:
    std::string m_object;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_ranges;
};

std::string randomBytes(std::size_t count) {
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

std::unique_ptr<HttpMediaInput> inputFor(const std::string& url, std::string* problem = nullptr,
                                         std::int64_t rangeSize = HttpMediaInput::defaultRangeSize) {
    std::string why;
    auto input = HttpMediaInput::make(url, std::make_shared<std::atomic<bool>>(false), why, rangeSize);
    if (problem) *problem = why;
    return input;
}

// Reads until the end or a failure; the bytes read and the last result.
std::pair<std::string, int> readAll(HttpMediaInput& input, int chunk = 100000) {
    std::string read;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(chunk));
    while (true) {
        const int got = input.read(buffer.data(), chunk);
        if (got <= 0) return {read, got};
        read.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got));
    }
}

TEST(HttpMediaInput, readsAndSeeksThroughRangesOfAMegabyte) {
    const std::string object = randomBytes(2 * 1024 * 1024 + 500);
    MediaServer server(object);
    auto input = inputFor(server.url());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->seek(0, AVSEEK_SIZE), static_cast<std::int64_t>(object.size()));

    auto [read, last] = readAll(*input);
    EXPECT_EQ(last, AVERROR_EOF);
    EXPECT_FALSE(input->failed());
    EXPECT_TRUE(read == object) << "read " << read.size() << " of " << object.size() << " bytes";
    EXPECT_EQ(server.ranges(), (std::vector<std::string>{"bytes=0-1048575", "bytes=1048576-2097151",
                                                         "bytes=2097152-2097651"}));

    // A seek into the middle reads from there, across a range boundary.
    ASSERT_EQ(input->seek(1048570, SEEK_SET), 1048570);
    std::uint8_t bytes[20];
    int got = 0;
    while (got < 20) {
        const int more = input->read(bytes + got, 20 - got);
        ASSERT_GT(more, 0);
        got += more;
    }
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 20), object.substr(1048570, 20));
    EXPECT_EQ(input->seek(-10, SEEK_END), static_cast<std::int64_t>(object.size()) - 10);
    EXPECT_EQ(input->seek(-1, SEEK_SET), -1);
}

TEST(HttpMediaInput, refusesAddressesThatWouldSendTheLinkInTheClear) {
    const struct {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://bucket.example.com/media.mp4?X-Amz-Signature=x", true},
        {"http://127.0.0.1:9/media.mp4", true},
        {"http://[::1]:9/media.mp4", true},
        {"http://s3.example.com/media.mp4?X-Amz-Signature=x", false},
        {"ftp://127.0.0.1/media.mp4", false},
        {"file:///etc/passwd", false},
        {"https://user:secret@bucket.example.com/media.mp4", false},
        {"not an address", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string problem;
        const auto input = inputFor(c.url, &problem);
        EXPECT_EQ(input != nullptr, c.accepted) << problem;
        EXPECT_EQ(problem.empty(), c.accepted);
    }
    ManualMainQueue queue;
    EXPECT_EQ(openStreamingMediaPlayer("http://s3.example.com/media.mp4", queue), nullptr);
}

TEST(HttpMediaInput, failsOnWhatAnObjectStoreShouldNotAnswer) {
    const std::string object = randomBytes(300000);
    const struct {
        const char* name;
        MediaServer::Fault fault;
        bool fails;
        const char* problem;
    } cases[] = {
        {"redirect", MediaServer::Fault::redirect, true, "redirect"},
        {"missing object", MediaServer::Fault::missing, true, "HTTP 404"},
        {"cut mid-way", MediaServer::Fault::cut, true, ""},
        {"whole small object instead of a range", MediaServer::Fault::wholeObject, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaServer server(object);
        server.fault = c.fault;
        LogCapture log;
        auto input = inputFor(server.url());
        ASSERT_NE(input, nullptr);
        auto [read, last] = readAll(*input);
        EXPECT_EQ(input->failed(), c.fails);
        EXPECT_FALSE(server.followed) << "a redirect was followed";
        if (c.fails) {
            EXPECT_EQ(last, AVERROR(EIO));
            EXPECT_NE(input->problem().find(c.problem), std::string::npos) << input->problem();
            // One line, naming the object without the signature of its address.
            EXPECT_EQ(log.lines().size(), 1u);
            EXPECT_TRUE(log.contains("media.mp4"));
            EXPECT_FALSE(log.contains("s3cr3t"));
            // A read after the failure asks again rather than keep a broken state.
            server.fault = MediaServer::Fault::none;
            std::uint8_t byte = 0;
            EXPECT_EQ(input->read(&byte, 1), 1);
            EXPECT_FALSE(input->failed());
        } else {
            EXPECT_EQ(last, AVERROR_EOF);
            EXPECT_TRUE(read == object);
        }
    }
}

TEST(HttpMediaInput, aCancelledInputStopsReading) {
    MediaServer server(randomBytes(1000));
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    std::string problem;
    auto input = HttpMediaInput::make(server.url(), cancelled, problem);
    ASSERT_NE(input, nullptr);
    *cancelled = true;
    std::uint8_t byte = 0;
    EXPECT_LT(input->read(&byte, 1), 0);
    EXPECT_TRUE(server.ranges().empty());
}

// `container`: more options of the MPEG-4 muxer, such as the fragments a recording is written in.
fs::path makeSilentClip(const fs::path& folder, int seconds, const std::vector<std::string>& container = {}) {
    const fs::path file = folder / "clip.mp4";
    std::vector<std::string> arguments{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc=size=320x180:rate=30:duration=" + std::to_string(seconds), "-c:v",
                                       "libx264", "-pix_fmt", "yuv420p", "-g", "30", "-b:v", "2M"};
    arguments.insert(arguments.end(), container.begin(), container.end());
    arguments.push_back(file.string());
    const auto made = ChildProcess::run("/usr/bin/ffmpeg", arguments);
    EXPECT_EQ(made.exitCode, 0) << made.error;
    return file;
}

std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(StreamingMediaPlayer, playsAStreamToItsEndAfterOpeningOffTheMainThread) {
    TemporaryFolder folder;
    MediaServer server(contents(makeSilentClip(folder.path(), 2)));
    ManualMainQueue queue;
    auto player = openStreamingMediaPlayer(server.url(), queue);
    ASSERT_NE(player, nullptr);
    bool ended = false;
    int pictures = 0;
    double last = 0;
    player->onTick = [&](double at) { last = at; };
    player->onEnd = [&] { ended = true; };
    player->onFrame = [&](const MediaReader::Picture& picture) {
        ++pictures;
        EXPECT_EQ(picture.width, 320);
    };
    // Asked to play before it is open: it waits, then plays from the place asked for.
    player->seek(0.5, true);
    player->play();
    EXPECT_EQ(player->status(), PlaybackStatus::waiting);
    EXPECT_FALSE(player->length()) << "not known before the stream opened";
    // The media's own length, once open, for the scrubber in place of what an entry claims.
    std::optional<double> length;
    player->onTick = [&](double at) {
        last = at;
        if (!length) length = player->length();
    };
    queue.runUntil([&] { return ended; });
    ASSERT_TRUE(length);
    EXPECT_NEAR(*length, 2.0, 0.2);
    EXPECT_GT(pictures, 20);
    EXPECT_GT(last, 1.7);
    EXPECT_EQ(player->status(), PlaybackStatus::paused);
}

// A recording is written in fragments with an empty header: its length is still known once
// the stream has opened, for the scrubber in place of what a teammate's entry claims.
TEST(StreamingMediaPlayer, knowsTheLengthOfAFragmentedRecordingOnceOpen) {
    TemporaryFolder folder;
    MediaServer server(contents(makeSilentClip(
        folder.path(), 3, {"-movflags", "empty_moov+default_base_moof", "-frag_duration", "1000000"})));
    ManualMainQueue queue;
    auto player = openStreamingMediaPlayer(server.url(), queue);
    ASSERT_NE(player, nullptr);
    bool ticked = false;
    std::optional<double> length;
    player->onTick = [&](double) {
        ticked = true;
        length = player->length();
    };
    player->play();
    queue.runUntil([&] { return ticked; });
    ASSERT_TRUE(length);
    EXPECT_NEAR(*length, 3.0, 0.2);
}

TEST(StreamingMediaPlayer, aStreamThatCannotBeOpenedLeavesItPausedAndSaysSo) {
    MediaServer server(randomBytes(5000));
    ManualMainQueue queue;
    LogCapture log;
    auto player = openStreamingMediaPlayer(server.url(), queue);
    ASSERT_NE(player, nullptr);
    std::optional<double> told;
    player->onTick = [&](double at) { told = at; };
    player->play();
    queue.runUntil([&] { return told.has_value(); });
    EXPECT_EQ(player->status(), PlaybackStatus::paused);
    EXPECT_TRUE(log.contains("cannot play the streamed media"));
    EXPECT_FALSE(log.contains("s3cr3t"));
}

TEST(FFmpegMediaReader, turnsAStreamsPictureUprightAsItsDisplayMatrixSays) {
    // A 64 x 48 red picture with a blue square in its top left corner, stored turned a
    // quarter: shown upright it is 48 x 64 with the square at the bottom left, as ffmpeg shows it.
    TemporaryFolder folder;
    const fs::path plain = folder / "plain.mp4";
    const fs::path sideways = folder / "sideways.mp4";
    for (const auto& arguments :
         {std::vector<std::string>{"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                   "color=red:size=64x48:rate=10:duration=2,drawbox=x=0:y=0:w=16:h=16:color=blue:t=fill",
                                   "-c:v", "libx264", "-pix_fmt", "yuv420p", plain.string()},
          std::vector<std::string>{"-nostdin", "-loglevel", "error", "-i", plain.string(), "-c", "copy",
                                   "-metadata:s:v:0", "rotate=90", sideways.string()}}) {
        const auto made = ChildProcess::run("/usr/bin/ffmpeg", arguments);
        ASSERT_EQ(made.exitCode, 0) << made.error;
    }
    MediaServer server(contents(sideways));
    FFmpegMediaReader reader;
    std::vector<MediaReader::Picture> pictures;
    const double times[] = {0.5};
    reader.readStreamPictures(server.url(), times, 0.5,
                              [&](double, const MediaReader::Picture& picture) { pictures.push_back(picture); });
    ASSERT_EQ(pictures.size(), 1u);
    const MediaReader::Picture& picture = pictures.front();
    ASSERT_EQ(picture.width, 48);
    ASSERT_EQ(picture.height, 64);
    const auto blueAt = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 4;
        return picture.pixels[at + 2] > 180 && picture.pixels[at] < 80;
    };
    EXPECT_TRUE(blueAt(2, 61));
    EXPECT_FALSE(blueAt(45, 2));
}

TEST(FFmpegMediaReader, readsAStreamsPictureAtAMomentAndRefusesClearTextAddresses) {
    TemporaryFolder folder;
    MediaServer server(contents(makeSilentClip(folder.path(), 2)));
    FFmpegMediaReader reader;
    std::vector<std::pair<double, int>> read;
    const double times[] = {1.0, 1.5};
    reader.readStreamPictures(server.url(), times, 1.0 / 30,
                              [&](double at, const MediaReader::Picture& picture) { read.emplace_back(at, picture.width); });
    EXPECT_EQ(read, (std::vector<std::pair<double, int>>{{1.0, 320}, {1.5, 320}}));

    for (const std::string refused : {"http://s3.example.com/media.mp4", "file:///etc/hostname"}) {
        SCOPED_TRACE(refused);
        try {
            reader.readStreamPictures(refused, times, 1.0 / 30, [](double, const MediaReader::Picture&) {});
            ADD_FAILURE() << "read a picture from an address it must refuse";
        } catch (const MediaReaderError& error) {
            EXPECT_EQ(error.errorCase(), MediaReaderError::Case::cannotOpen);
        }
    }
}

TEST(FFmpegMediaPlayer, aStreamCutMidWayPausesWhereItStoppedAndResumesFromThere) {
    TemporaryFolder folder;
    const std::string clip = contents(makeSilentClip(folder.path(), 3));
    // Ranges of 16 KiB: playback soon needs one more from the network.
    constexpr std::int64_t range = 16 * 1024;
    ASSERT_GT(clip.size(), 4u * range) << "the clip must span several ranges";
    MediaServer server(clip);
    ManualMainQueue queue;
    auto input = inputFor(server.url(), nullptr, range);
    ASSERT_NE(input, nullptr);
    auto player = openFFmpegMediaPlayer(std::move(input), queue);
    ASSERT_NE(player, nullptr);
    bool ended = false;
    double last = 0;
    int ticks = 0;
    player->onTick = [&](double at) {
        last = at;
        ++ticks;
    };
    player->onEnd = [&] { ended = true; };
    server.fault = MediaServer::Fault::cut;
    LogCapture log;
    player->play();
    queue.runUntil([&] { return ticks > 0 && player->status() == PlaybackStatus::paused; });
    EXPECT_FALSE(ended) << "a cut stream counted as its end";
    EXPECT_LT(last, 2.9);
    EXPECT_TRUE(log.contains("paused"));

    server.fault = MediaServer::Fault::none;
    const double stoppedAt = player->position();
    player->play();
    queue.runUntil([&] { return ended; });
    EXPECT_GT(last, std::max(stoppedAt, 2.5));
}

} // namespace
} // namespace tovrin
