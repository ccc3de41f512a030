// Visual context on real videos: FFmpeg decodes fixture videos that ffmpeg renders here with
// DejaVu Sans text, and Tesseract reads them.

#include <gtest/gtest.h>

#include <filesystem>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Notes/VideoVisualContext.hpp"
#include "Platform/Linux/FFmpegVideoFrameSource.hpp"
#include "Platform/Linux/TesseractTextRecognizer.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Frame = VideoVisualContext::Frame;

const std::filesystem::path ffmpeg = "/usr/bin/ffmpeg";
const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string text(const std::string& words, int size, int x, int y, const std::string& colour = "black") {
    return "drawtext=fontfile=" + font + ":text='" + words + "':fontsize=" + std::to_string(size) +
           ":fontcolor=" + colour + ":x=" + std::to_string(x) + ":y=" + std::to_string(y);
}

class NotesVisualContext : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(ffmpeg)) GTEST_SKIP() << "ffmpeg is not installed; it renders the fixture videos";
        if (!std::filesystem::exists(font))
            GTEST_SKIP() << "DejaVu Sans is not installed; the fixtures are drawn with it";
        if (!std::filesystem::exists("/usr/share/tesseract-ocr/5/tessdata/spa.traineddata")) {
            GTEST_SKIP() << "Tesseract's Spanish data is not installed";
        }
    }

    // Runs ffmpeg with `arguments` after the common ones; fails the test when it fails.
    void render(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"-hide_banner", "-loglevel", "error", "-y"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const auto result = ChildProcess::run(ffmpeg, all);
        ASSERT_EQ(result.exitCode, 0) << result.error;
    }

    // Two screens of twelve seconds each: a light one in English (with a menu line at the
    // very top, which is not read) and a dark one in Spanish.
    std::filesystem::path screens() {
        const auto path = folder / "screens.mp4";
        render({"-f", "lavfi", "-i", "color=c=white:s=1280x720:d=12:r=5", "-f", "lavfi", "-i",
                "color=c=0x202020:s=1280x720:d=12:r=5", "-filter_complex",
                "[0]" + text("Menu File Edit", 20, 10, 8) + "," + text("Quarterly Review 2026", 44, 80, 120) + "," +
                    text("Budget approved for the third quarter", 26, 80, 220) + "," +
                    text("Ticket ENG-4821 ships on Friday", 26, 80, 270) + "[a];[1]" +
                    text("Presupuesto aprobado para el lanzamiento", 26, 80, 200, "white") + "," +
                    text("Revisión del diseño y versión 3", 26, 80, 260, "white") + "[b];[a][b]concat=n=2:v=1[v]",
                "-map", "[v]", "-c:v", "libx264", "-pix_fmt", "yuv420p", path.string()});
        return path;
    }

    std::vector<Frame> read(const std::filesystem::path& media, std::optional<std::filesystem::path> cache = {}) {
        return VideoVisualContext::read(readers, media, cache, {});
    }

    TemporaryFolder folder;
    VideoVisualContext::Readers readers{std::make_shared<FFmpegVideoFrameSource>(),
                                        std::make_shared<TesseractTextRecognizer>()};
};

TEST_F(NotesVisualContext, readsTheNewTextOfEachScreen) {
    const auto media = screens();
    const auto cache = folder / "visual-context.json";
    const auto frames = read(media, cache);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NEAR(frames[0].time, 0.5, 0.25);
    EXPECT_EQ(frames[0].lines,
              (std::vector<std::string>{"Quarterly Review 2026", "Budget approved for the third quarter",
                                        "Ticket ENG-4821 ships on Friday"}));
    EXPECT_GE(frames[1].time, 12);
    EXPECT_EQ(frames[1].lines, (std::vector<std::string>{"Presupuesto aprobado para el lanzamiento",
                                                         "Revisión del diseño y versión 3"}));

    ASSERT_TRUE(std::filesystem::exists(cache));
    EXPECT_EQ(read(media, cache), frames);
}

TEST_F(NotesVisualContext, turnsARotatedVideoUpright) {
    const auto upright = screens();
    const auto sideways = folder / "sideways.mp4";
    const auto rotated = folder / "rotated.mp4";
    // Stored a quarter turn clockwise, with a display matrix that turns it back.
    render({"-i", upright.string(), "-t", "6", "-vf", "transpose=1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
            sideways.string()});
    render({"-i", sideways.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated.string()});
    const auto frames = read(rotated);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].lines.at(0), "Quarterly Review 2026");
}

TEST_F(NotesVisualContext, findsNoTextInNoise) {
    const auto noise = folder / "noise.mp4";
    render({"-f", "lavfi", "-i", "nullsrc=s=1280x720:d=6:r=5,geq=lum='random(1)*255':cb=128:cr=128", "-c:v", "libx264",
            "-pix_fmt", "yuv420p", noise.string()});
    EXPECT_TRUE(read(noise).empty());
}

TEST_F(NotesVisualContext, givesNoFramesForAudioOnly) {
    const auto audio = folder / "voice.m4a";
    render({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", audio.string()});
    EXPECT_TRUE(read(audio).empty());
    EXPECT_TRUE(read(folder / "missing.mp4").empty());
}

} // namespace
} // namespace tovrin
