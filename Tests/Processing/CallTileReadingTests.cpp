#include "OrvelCore/Processing/MeetingFrames.hpp"

#include <array>

#include <gtest/gtest.h>

#include "Support/FakeMediaReader.hpp"

namespace tovrin {
namespace {

class FakeTextRecognizer final : public TextRecognizer {
public:
    std::vector<Observation> lines;
    bool fails = false;
    int calls = 0;
    GreyImage lastImage;
    std::vector<Observation> recognize(const GreyImage& image, const Options&) override {
        ++calls;
        lastImage = image;
        if (fails) throw TextRecognitionError("no recogniser");
        return lines;
    }
};

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

using Picture = MediaReader::Picture;

Picture grey(int width, int height) {
    Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height) * 4, 80)};
    for (std::size_t at = 3; at < picture.pixels.size(); at += 4)
        picture.pixels[at] = 255;
    return picture;
}

void fill(Picture& picture, int left, int top, int right, int bottom, std::array<std::uint8_t, 3> colour) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::size_t at = (std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 4;
            picture.pixels[at] = colour[0];
            picture.pixels[at + 1] = colour[1];
            picture.pixels[at + 2] = colour[2];
        }
    }
}

// A tile from (10, 10) to (150, 100) with a 3-pixel frame in `colour`.
void frame(Picture& picture, std::array<std::uint8_t, 3> colour) {
    fill(picture, 10, 10, 150, 13, colour);
    fill(picture, 10, 97, 150, 100, colour);
    fill(picture, 10, 10, 13, 100, colour);
    fill(picture, 147, 10, 150, 100, colour);
}

const MeetingFrames::NameBox nameBox{"Ana Ruiz", 20, 80, 60, 10};

TEST(CallTileReading, cleansRecognisedLabels) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {{"  Ana  Ruiz (Host)", "Ana Ruiz"},
                          {"Ana de la Vega 2", "Ana de la Vega"},
                          {"mic Ana Ruiz muted", "Ana Ruiz"},
                          {"12 34", ""},
                          {"Ana", "Ana"},
                          {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MeetingFrames::cleanLabel(c.text), c.expected);
    }
}

TEST(CallTileReading, findsTheSpeakingFrameBelowAndLeftOfTheName) {
    Picture marked = grey(200, 120);
    frame(marked, {0, 200, 80});
    EXPECT_TRUE(MeetingFrames::isMarkedSpeaking(marked, nameBox));

    Picture plain = grey(200, 120);
    EXPECT_FALSE(MeetingFrames::isMarkedSpeaking(plain, nameBox));

    Picture pale = grey(200, 120);
    frame(pale, {120, 120, 110}); // bright but not coloured
    EXPECT_FALSE(MeetingFrames::isMarkedSpeaking(pale, nameBox));

    Picture flood = grey(200, 120);
    fill(flood, 0, 0, 200, 120, {0, 200, 80}); // colour everywhere is no frame
    EXPECT_FALSE(MeetingFrames::isMarkedSpeaking(flood, nameBox));

    Picture bottomOnly = grey(200, 120);
    fill(bottomOnly, 10, 97, 150, 100, {0, 200, 80});
    EXPECT_FALSE(MeetingFrames::isMarkedSpeaking(bottomOnly, nameBox));

    EXPECT_FALSE(MeetingFrames::isMarkedSpeaking(marked, {"Ana Ruiz", 20, 80, 0, 10}));
}

TEST(CallTileReading, readsNamesEveryFiveSecondsAndMarksEveryFrame) {
    FakeMediaReader media;
    Picture marked = grey(200, 120);
    frame(marked, {0, 200, 80});
    const Picture plain = grey(200, 120);
    auto& file = media.files["/r/call.mp4"];
    file.info = MediaReader::Info{6.2, 200, 120, {1}};
    for (double time : {0.5, 1.5, 2.5, 3.5, 4.5, 5.5})
        file.pictures[time] = time < 3 ? marked : plain;

    // Lines in fractions from the top left: the name sits at y = 80..90 of 120 pixels.
    FakeTextRecognizer recognize;
    recognize.lines = {
        {"Ana Ruiz", 0.9f, {0.1, 80.0 / 120, 0.3, 10.0 / 120}},
        {"Zoom Meeting Controls", 0.9f, {0.1, 0.01, 0.3, 0.04}}, // the top 8 %: a toolbar, not a tile
        {"recording", 0.9f, {0.5, 0.5, 0.2, 0.05}},
    };
    const auto readings = MeetingFrames::readings(media, "/r/call.mp4", recognize);
    ASSERT_EQ(readings.size(), 6u);
    EXPECT_EQ(recognize.calls, 2); // at 0.5 s and 5.5 s
    EXPECT_EQ(recognize.lastImage.width, 200);
    EXPECT_EQ(readings[0], (FrameReading{0.5, {{"Ana Ruiz", true}}}));
    EXPECT_EQ(readings[3], (FrameReading{3.5, {{"Ana Ruiz", false}}}));
    EXPECT_EQ(readings[5].time, 5.5);

    recognize.fails = true;
    MeetingFrames::Reader fresh;
    EXPECT_TRUE(fresh.read(marked, 0, recognize).empty());

    file.info = MediaReader::Info{6.2, 0, 0, {1}};
    EXPECT_TRUE(MeetingFrames::readings(media, "/r/call.mp4", recognize).empty());
    file.info.reset();
    EXPECT_THROW(MeetingFrames::readings(media, "/r/call.mp4", recognize), MediaReaderError);
}

} // namespace
} // namespace tovrin
