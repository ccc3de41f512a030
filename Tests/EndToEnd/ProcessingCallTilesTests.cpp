// Names read from call-like frames that the test draws: four participant tiles with a name at
// their bottom left, the speaker's tile framed in green, recognised by Tesseract and read back
// from a video made of the frames.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "OrvelCore/Commands/SpeakersCommand.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Processing/MeetingFrames.hpp"
#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"
#include "Platform/Linux/ClusteringDiarizationEngine.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"
#include "Platform/Linux/TesseractTextRecognizer.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/SpeechFixtures.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

const char* const names[] = {"Ana Ruiz", "Boris Lindqvist", "Carla Mendes", "David Okafor"};

// A 1280 × 720 call window: tiles of 620 × 340 with 13 px between them.
QImage callFrame(int speaking) {
    QImage image(1280, 720, QImage::Format_RGBA8888);
    image.fill(QColor(24, 24, 28));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(30);
    painter.setFont(font);
    for (int tile = 0; tile < 4; ++tile) {
        const QRect area(13 + (tile % 2) * 633, 13 + (tile / 2) * 353, 620, 340);
        painter.fillRect(area, QColor(64, 66, 70));
        if (tile == speaking) {
            painter.fillRect(QRect(area.left(), area.top(), area.width(), 5), QColor(0, 200, 80));
            painter.fillRect(QRect(area.left(), area.bottom() - 4, area.width(), 5), QColor(0, 200, 80));
            painter.fillRect(QRect(area.left(), area.top(), 5, area.height()), QColor(0, 200, 80));
            painter.fillRect(QRect(area.right() - 4, area.top(), 5, area.height()), QColor(0, 200, 80));
        }
        painter.setPen(Qt::white);
        painter.drawText(QPoint(area.left() + 22, area.bottom() - 22), names[tile]);
    }
    return image;
}

MediaReader::Picture picture(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    MediaReader::Picture result{rgba.width(), rgba.height(), {}};
    for (int row = 0; row < rgba.height(); ++row) {
        const auto* line = rgba.constScanLine(row);
        result.pixels.insert(result.pixels.end(), line, line + rgba.width() * 4);
    }
    return result;
}

class ProcessingCallTiles : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "ProcessingCallTiles";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) application = new QGuiApplication(argc, argv);
    }
    static inline QGuiApplication* application = nullptr;

    TesseractTextRecognizer recognizer{"eng"};
};

TEST_F(ProcessingCallTiles, readsTheNamesOnTheTilesAndWhoIsSpeaking) {
    MeetingFrames::Reader reader;
    const auto labels = reader.read(picture(callFrame(1)), 0.5, recognizer);
    std::vector<std::string> read;
    std::vector<std::string> speaking;
    for (const TileLabel& label : labels) {
        read.push_back(label.name);
        if (label.speaking) speaking.push_back(label.name);
    }
    EXPECT_EQ(read, (std::vector<std::string>{"Ana Ruiz", "Boris Lindqvist", "Carla Mendes", "David Okafor"}));
    EXPECT_EQ(speaking, (std::vector<std::string>{"Boris Lindqvist"}));
    EXPECT_EQ(TileLabel::soleSpeaker(labels), "Boris Lindqvist");

    // Within five seconds the names are not read again, yet the mark follows the speaker.
    const auto later = reader.read(picture(callFrame(2)), 3.5, recognizer);
    ASSERT_EQ(later.size(), 4u);
    EXPECT_EQ(TileLabel::soleSpeaker(later), "Carla Mendes");
    EXPECT_EQ(TileLabel::soleSpeaker(reader.read(picture(callFrame(-1)), 4.0, recognizer)), std::nullopt);
}

TEST_F(ProcessingCallTiles, readsOneReadingPerSecondOfACallVideo) {
    if (!SpeechFixtures::available()) GTEST_SKIP() << "ffmpeg is needed to make the call video";
    TemporaryFolder folder;
    const int speakers[] = {0, 0, 3, -1};
    for (int second = 0; second < 4; ++second)
        ASSERT_TRUE(callFrame(speakers[second])
                        .save(QString::fromStdString((folder / ("frame" + std::to_string(second) + ".png")).string())));
    const auto video = folder / "call.mp4";
    SpeechFixtures::ffmpeg({"-framerate", "1", "-i", (folder / "frame%d.png").string(), "-c:v", "libx264", "-crf", "12",
                            "-pix_fmt", "yuv420p", video.string()});

    FFmpegMediaReader media;
    const auto readings = MeetingFrames::readings(media, video, recognizer);
    ASSERT_EQ(readings.size(), 4u);
    std::vector<std::optional<std::string>> marked;
    for (const FrameReading& reading : readings)
        marked.push_back(TileLabel::soleSpeaker(reading.labels));
    EXPECT_EQ(marked, (std::vector<std::optional<std::string>>{"Ana Ruiz", "Ana Ruiz", "David Okafor", std::nullopt}));
    EXPECT_EQ(FrameReading::personNames(FrameReading::unifyNames(readings)),
              (std::vector<std::string>{"Ana Ruiz", "Boris Lindqvist", "Carla Mendes", "David Okafor"}));
    EXPECT_EQ(readings[2].time, 2.5);

    // The developer command reports the same tiles, and tells a missing media file. The record
    // names no meeting: the call is the one its source application holds.
    RecordingInfo record;
    record.id = "call";
    record.videoFile = "call.mp4";
    record.sourceBundleID = "us.zoom.xos";
    std::filesystem::create_directories(folder / "call");
    std::filesystem::rename(video, folder / "call/call.mp4");
    RecordingLibrary{folder.path()}.save(record);
    ManualMainQueue queue;
    ClusteringDiarizationEngineFactory diarization;
    WhisperSpeechEngine speech;
    const SpeakersCommand::Tools tools{media, diarization, speech, recognizer};
    std::optional<Result<std::string>> report;
    ReplyGate replies;
    TilesCommand::run(queue, replies.pass(), tools, (folder / "call").string(),
                      [&](Result<std::string> text) { report = std::move(text); });
    queue.runUntil([&] { return report.has_value(); });
    ASSERT_TRUE(report->ok());
    EXPECT_TRUE(report->value().starts_with("4 frames read in ")) << report->value();
    EXPECT_NE(report->value().find(" · call: Zoom\n  Ana Ruiz: on 4 frames, speaking on 2\n"), std::string::npos)
        << report->value();
    EXPECT_NE(
        report->value().find(
            "timeline (who the call marks as speaking, by second):\n  0:00–0:02 Ana Ruiz\n  0:02–0:03 David Okafor\n"),
        std::string::npos)
        << report->value();

    record.videoFile = "missing.mp4";
    RecordingLibrary{folder.path()}.save(record);
    std::optional<Result<std::string>> relabelled;
    SpeakersCommand::run(queue, replies.pass(), tools, (folder / "call").string(), std::nullopt, {},
                         [&](Result<std::string> text) { relabelled = std::move(text); });
    queue.runUntil([&] { return relabelled.has_value(); });
    EXPECT_FALSE(relabelled->ok());
}

} // namespace
} // namespace tovrin
