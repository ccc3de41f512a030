#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <cstring>

#include "OrvelCore/Foundation/Files.hpp"

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelUI/Evidence/QtEvidenceRenderer.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QBuffer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace tovrin {
namespace {

ChildProcess::Result runChild(const std::vector<std::string>& command) {
    return ChildProcess::run("/usr/bin/" + command.front(),
                             std::vector<std::string>(command.begin() + 1, command.end()));
}

using RenderError = EvidenceRenderer::RenderError;

// Compares with Tests/Evidence/Golden/<name>.png, allowing a few pixels to differ a little
// where anti-aliasing varies; TOVRIN_UPDATE_GOLDEN=1 writes the picture instead.
void expectMatchesGolden(const QImage& image, const std::string& name) {
    const std::filesystem::path golden =
        std::filesystem::path(TOVRIN_SOURCE_DIR) / "Tests/Evidence/Golden" / (name + ".png");
    const char* update = std::getenv("TOVRIN_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(image.save(QString::fromStdString(golden.string()))) << golden;
        return;
    }
    const QImage expected = QImage(QString::fromStdString(golden.string())).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_FALSE(expected.isNull()) << "no golden picture " << golden << " (make it with TOVRIN_UPDATE_GOLDEN=1)";
    const QImage actual = image.convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(actual.size(), expected.size()) << name;
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const uchar* a = actual.constScanLine(y);
        const uchar* b = expected.constScanLine(y);
        for (int x = 0; x < actual.width() * 4; ++x)
            if (std::abs(int(a[x]) - int(b[x])) > 48) ++differing;
    }
    const long allowed = static_cast<long>(actual.width()) * actual.height() / 500;
    if (differing > allowed) {
        const auto written = std::filesystem::path(TOVRIN_BINARY_DIR) / (name + ".actual.png");
        image.save(QString::fromStdString(written.string()));
        ADD_FAILURE() << name << " differs from its golden picture in " << differing << " bytes; see " << written;
    }
}

struct EvidenceRendering : testing::Test {
    static inline int argc = 1;
    static inline char name[] = "tests";
    static inline char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;
    FFmpegMediaReader reader;
    QtEvidenceRenderer renderer{reader, "tovrin.example"};

    EvidenceRendering() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("TZ", "UTC", 1);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
        application = std::make_unique<QGuiApplication>(argc, argv);
    }

    static EvidenceRenderer::Caption caption(std::string text, double time = 83) {
        return {std::move(text), time, "Sprint review: week 3/4", *parseISO8601("2025-03-04T10:00:00Z")};
    }

    // A made-up screen: a window with a title bar, a few text lines and a button.
    static QImage syntheticScreen(int width, int height) {
        QImage screen(width, height, QImage::Format_RGBA8888_Premultiplied);
        screen.fill(QColor(0x2B, 0x4C, 0x7E));
        QPainter painter(&screen);
        painter.fillRect(QRectF(width * 0.1, height * 0.1, width * 0.8, height * 0.75), QColor(0xFA, 0xFA, 0xF7));
        painter.fillRect(QRectF(width * 0.1, height * 0.1, width * 0.8, height * 0.06), QColor(0xD9, 0xD6, 0xCF));
        for (int line = 0; line < 6; ++line)
            painter.fillRect(
                QRectF(width * 0.15, height * (0.25 + 0.07 * line), width * (0.6 - 0.05 * line), height * 0.025),
                QColor(0x8A, 0x8D, 0x86));
        painter.fillRect(QRectF(width * 0.68, height * 0.74, width * 0.16, height * 0.07), QColor(0xE5, 0x45, 0x2F));
        return screen;
    }
};

// The golden cards were drawn with the bundled faces; with the fallback ones they cannot match.
bool buildHasEvidenceFonts() {
    return std::filesystem::exists(std::filesystem::path(TOVRIN_BINARY_DIR) / "Tests" / "fonts" /
                                   "Newsreader_400Regular.ttf");
}

TEST_F(EvidenceRendering, aScreenCardMatchesItsGolden) {
    if (!buildHasEvidenceFonts()) GTEST_SKIP() << "the build has no evidence fonts (scripts/install-deps installs them)";
    const QImage card =
        renderer.drawCard(syntheticScreen(1440, 900), caption("Fix the login timeout before the release on Friday"));
    EXPECT_EQ(card.width(), 1600);
    EXPECT_EQ(card.height(), 1316);
    expectMatchesGolden(card, "screen-card");
}

TEST_F(EvidenceRendering, anAudioCardMatchesItsGolden) {
    if (!buildHasEvidenceFonts()) GTEST_SKIP() << "the build has no evidence fonts (scripts/install-deps installs them)";
    AudioPeaks peaks;
    peaks.duration = 100;
    for (int index = 0; index < 1000; ++index)
        peaks.peaks.push_back(static_cast<std::uint8_t>(index % 37 < 5 ? 0 : 120 + (index * 53) % 130));
    const QImage waveform = renderer.waveform(peaks, caption("We keep the old menu", 50));
    EXPECT_EQ(waveform.size(), QSize(1488, 560));
    const QImage card = renderer.drawCard(waveform, caption("We keep the old menu", 50));
    expectMatchesGolden(card, "audio-card");
}

TEST_F(EvidenceRendering, pngsState144DotsPerInch) {
    const std::string png = QtEvidenceRenderer::png(syntheticScreen(1600, 900));
    QByteArray bytes(png.data(), static_cast<qsizetype>(png.size()));
    QBuffer buffer(&bytes);
    QImageReader read(&buffer, "png");
    const QImage image = read.read();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.dotsPerMeterX(), 5669);
    EXPECT_EQ(image.dotsPerMeterY(), 5669);
    EXPECT_THROW(QtEvidenceRenderer::canvas(0, 10), RenderError);
}

TEST_F(EvidenceRendering, longTextEndsItsFourthLineInAnEllipsis) {
    const std::string text(600, 'w');
    std::string words;
    for (int index = 0; index < 80; ++index)
        words += "evidence" + std::to_string(index) + " ";
    const auto face = QtEvidenceRenderer::measuring(QtEvidenceRenderer::serifFont(50, 400));
    const auto lines = EvidenceLayout::wrap(words, *face, 4, EvidenceLayout::pictureWidth);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[3].ends_with("…")) << lines[3];
    for (const auto& line : lines)
        EXPECT_LE(face->width(line), EvidenceLayout::pictureWidth + 0.5) << line;
    const QImage card = renderer.drawCard(syntheticScreen(800, 500), caption(words));
    EXPECT_EQ(card.height(), 1316 + 3 * 64);
}

TEST_F(EvidenceRendering, theFacesAreTheBundledOnesWhenTheBuildHasThem) {
    if (!buildHasEvidenceFonts())
        GTEST_SKIP() << "the build has no evidence fonts (scripts/install-deps installs them)";
    EXPECT_EQ(QFontInfo(QtEvidenceRenderer::serifFont(50, 400)).family(), "Newsreader");
    EXPECT_EQ(QFontInfo(QtEvidenceRenderer::monoFont(30, 500)).family(), "JetBrains Mono");
    EXPECT_EQ(QtEvidenceRenderer::dateText(*parseISO8601("2025-03-04T10:00:00Z")), "Mar 4, 2025");
}

// Media files the ffmpeg command line makes once for the tests below.
struct MediaFixtures {
    TemporaryFolder folder;
    bool made = false;
    std::string failure;

    MediaFixtures() {
        struct Recipe {
            const char* name;
            std::vector<std::string> arguments;
        };
        const std::string lavfi = "lavfi";
        const Recipe recipes[] = {
            {"1080p.mp4",
             {"-f", lavfi, "-i", "testsrc2=size=1920x1080:rate=30:duration=10", "-c:v", "libx264", "-pix_fmt",
              "yuv420p"}},
            {"1440.mp4",
             {"-f", lavfi, "-i", "testsrc2=size=1440x900:rate=30:duration=10", "-c:v", "libx264", "-pix_fmt",
              "yuv420p"}},
            {"upright.mp4",
             {"-f", lavfi, "-i", "testsrc2=size=640x360:rate=30:duration=4", "-c:v", "libx264", "-pix_fmt", "yuv420p"}},
            // A display matrix that stands the picture on its side, as a phone writes it.
            {"rotated.mp4", {"-i", (folder / "upright.mp4").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90"}},
            {"2s.mp4",
             {"-f", lavfi, "-i", "testsrc2=size=640x400:rate=30:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p"}},
            {"half.mp4",
             {"-f", lavfi, "-i", "testsrc2=size=640x400:rate=30:duration=0.5", "-c:v", "libx264", "-pix_fmt",
              "yuv420p"}},
            {"still.mp4",
             {"-f", lavfi, "-i", "color=c=0x336699:size=1440x900:rate=30:duration=5", "-c:v", "libx264", "-pix_fmt",
              "yuv420p"}},
            {"audio.m4a", {"-f", lavfi, "-i", "sine=frequency=440:duration=3", "-c:a", "aac"}},
            {"fragmented.mp4",
             {"-f", lavfi, "-i", "testsrc2=size=1280x800:rate=30:duration=4", "-c:v", "libx264", "-pix_fmt", "yuv420p",
              "-movflags", "frag_keyframe+empty_moov"}},
        };
        for (const auto& recipe : recipes) {
            std::vector<std::string> command = {"ffmpeg", "-loglevel", "error", "-y"};
            command.insert(command.end(), recipe.arguments.begin(), recipe.arguments.end());
            command.push_back((folder / recipe.name).string());
            const auto result = runChild(command);
            if (result.exitCode != 0) {
                failure = std::string("ffmpeg could not make ") + recipe.name + ": " + result.error;
                return;
            }
        }
        // Cut short, as a crash leaves a fragmented recording.
        const auto whole = std::filesystem::file_size(folder / "fragmented.mp4");
        std::filesystem::copy_file(folder / "fragmented.mp4", folder / "cut.mp4");
        std::filesystem::resize_file(folder / "cut.mp4", whole * 2 / 3);
        made = true;
    }

    static MediaFixtures& shared() {
        static MediaFixtures fixtures;
        return fixtures;
    }
};

struct GIFFacts {
    int width = 0, height = 0, frames = 0, firstDelay = 0;
    bool loops = false;
};

GIFFacts readGIF(const std::string& data) {
    struct Source {
        const std::string* data;
        std::size_t offset = 0;
    } source{&data};
    int error = 0;
    GifFileType* file = DGifOpen(
        &source,
        [](GifFileType* gif, GifByteType* out, int length) {
            auto* from = static_cast<Source*>(gif->UserData);
            const auto count =
                std::min<std::size_t>(static_cast<std::size_t>(length), from->data->size() - from->offset);
            std::memcpy(out, from->data->data() + from->offset, count);
            from->offset += count;
            return static_cast<int>(count);
        },
        &error);
    GIFFacts facts;
    if (file == nullptr || DGifSlurp(file) != GIF_OK) return facts;
    facts.width = file->SWidth;
    facts.height = file->SHeight;
    facts.frames = file->ImageCount;
    GraphicsControlBlock control{};
    if (file->ImageCount > 0 && DGifSavedExtensionToGCB(file, 0, &control) == GIF_OK)
        facts.firstDelay = control.DelayTime;
    // The loop block is kept with the first picture, or with the file when it comes last.
    const auto findLoop = [&](const ExtensionBlock* blocks, int count) {
        for (int index = 0; index < count; ++index)
            if (blocks[index].Function == APPLICATION_EXT_FUNC_CODE && blocks[index].ByteCount == 11 &&
                std::string(reinterpret_cast<char*>(blocks[index].Bytes), 11) == "NETSCAPE2.0")
                facts.loops = true;
    };
    findLoop(file->ExtensionBlocks, file->ExtensionBlockCount);
    if (file->ImageCount > 0) findLoop(file->SavedImages[0].ExtensionBlocks, file->SavedImages[0].ExtensionBlockCount);
    DGifCloseFile(file, &error);
    return facts;
}

TEST_F(EvidenceRendering, cardsAndGIFsOfRealRecordings) {
    auto& media = MediaFixtures::shared();
    if (!media.made) GTEST_SKIP() << media.failure;
    struct Case {
        const char* file;
        double time;
        int gifFrames; // 0: any
        int cardHeight;
    };
    const Case cases[] = {
        {"1080p.mp4", 12, 0, 1316}, {"1440.mp4", 5, 30, 1316},    {"rotated.mp4", 1, 30, 1502}, {"2s.mp4", 1, 20, 0},
        {"half.mp4", 0.2, 5, 0},    {"fragmented.mp4", 2, 30, 0}, {"cut.mp4", 1, 0, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.file);
        const auto file = media.folder / each.file;
        const std::string png = renderer.card(file, caption("A moment", each.time), std::nullopt);
        const QImage card = QImage::fromData(QByteArray(png.data(), static_cast<qsizetype>(png.size())), "png");
        ASSERT_FALSE(card.isNull());
        EXPECT_EQ(card.width(), 1600);
        if (each.cardHeight) {
            EXPECT_EQ(card.height(), each.cardHeight);
        }
        const std::string gif = renderer.gif(file, caption("A moment", each.time), std::nullopt);
        EXPECT_LE(gif.size(), EvidenceRenderer::gifByteLimit);
        const auto facts = readGIF(gif);
        EXPECT_TRUE(facts.loops);
        EXPECT_GT(facts.frames, 0);
        if (each.gifFrames) {
            EXPECT_EQ(facts.frames, each.gifFrames);
        }
        if (std::string(each.file) == "rotated.mp4") {
            EXPECT_GT(facts.height, facts.width) << "stood upright";
        }
        const std::filesystem::path written = media.folder / (std::string(each.file) + ".gif");
        writeFileAtomically(written, gif);
        const auto probe = runChild({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                     "stream=width,height,nb_read_frames", "-of", "csv=p=0", written.string()});
        EXPECT_EQ(probe.output, std::to_string(facts.width) + "," + std::to_string(facts.height) + "," +
                                    std::to_string(facts.frames) + "\n");
    }
}

TEST_F(EvidenceRendering, aStillScreenIsOneFrameOfThreeSeconds) {
    auto& media = MediaFixtures::shared();
    if (!media.made) GTEST_SKIP() << media.failure;
    const auto facts = readGIF(renderer.gif(media.folder / "still.mp4", caption("Still", 2), std::nullopt));
    EXPECT_EQ(facts.frames, 1);
    EXPECT_EQ(facts.firstDelay, 300);
    EXPECT_EQ(facts.width, 800);
    EXPECT_EQ(facts.height, 500 + 48);
}

TEST_F(EvidenceRendering, filesWithoutPicturesHaveNoFrame) {
    auto& media = MediaFixtures::shared();
    if (!media.made) GTEST_SKIP() << media.failure;
    const TemporaryFolder scratch;
    writeFileAtomically(scratch / "empty.mp4", "");
    writeFileAtomically(scratch / "corrupt.mp4", std::string(4096, '\x17'));
    for (const auto& file :
         {media.folder / "audio.m4a", scratch / "missing.mp4", scratch / "empty.mp4", scratch / "corrupt.mp4"}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_ANY_THROW(renderer.card(file, caption("x", 1), std::nullopt));
        EXPECT_ANY_THROW(renderer.gif(file, caption("x", 1), std::nullopt));
    }
    try {
        renderer.card(media.folder / "audio.m4a", caption("x", 1), std::nullopt);
    } catch (const RenderError& error) {
        EXPECT_EQ(error.errorCase(), RenderError::Case::noFrame);
    }
}

} // namespace
} // namespace tovrin
