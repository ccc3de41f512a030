#include <gtest/gtest.h>

#include "OrvelCore/Evidence/EvidenceQuantizer.hpp"
#include "OrvelCore/Evidence/EvidenceRenderer.hpp"
#include "Support/FakeMediaReader.hpp"

namespace tovrin {
namespace {

using Picture = MediaReader::Picture;
using RenderError = EvidenceRenderer::RenderError;
using EvidenceLayout::UnitPoint;

// A grey picture whose every pixel has the value `grey`; `mark` paints a square of white.
Picture solid(int width, int height, std::uint8_t grey, std::optional<std::pair<int, int>> mark = std::nullopt,
              int markSize = 2) {
    Picture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), grey)};
    for (std::size_t index = 3; index < picture.pixels.size(); index += 4)
        picture.pixels[index] = 255;
    if (mark) {
        for (int y = mark->second; y < mark->second + markSize && y < height; ++y)
            for (int x = mark->first; x < mark->first + markSize && x < width; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    picture.pixels[static_cast<std::size_t>((y * width + x) * 4 + channel)] = 255;
    }
    return picture;
}

const std::filesystem::path video = "/recordings/r/screen.mp4";

// A video of `duration` seconds with one picture every 1/30 s, each a grey level that tells
// which one it is (its index modulo 200).
FakeMediaReader::File videoFile(double duration, int width = 40, int height = 25) {
    FakeMediaReader::File file;
    file.info = MediaReader::Info{duration, width, height, {}};
    for (int index = 0; index / 30.0 < duration; ++index)
        file.pictures[index / 30.0] = solid(width, height, static_cast<std::uint8_t>(index % 200));
    return file;
}

std::uint8_t greyOf(const Picture& picture) {
    return picture.pixels.at(0);
}

TEST(EvidenceFrames, theMomentIsKeptInsideTheVideo) {
    EXPECT_DOUBLE_EQ(EvidenceRenderer::targetTime(12, 10), 9.95);
    EXPECT_DOUBLE_EQ(EvidenceRenderer::targetTime(-3, 10), 0);
    EXPECT_DOUBLE_EQ(EvidenceRenderer::targetTime(5, std::nullopt), 5);
    EXPECT_DOUBLE_EQ(EvidenceRenderer::targetTime(0.01, 0.02), 0);

    FakeMediaReader reader;
    reader.files[video] = videoFile(10);
    // 9.95 s falls on the picture shown from 9.933 s (number 298).
    EXPECT_EQ(int(greyOf(EvidenceRenderer::frame(reader, video, 12))), 298 % 200);
    EXPECT_EQ(greyOf(EvidenceRenderer::frame(reader, video, -3)), 0);
}

TEST(EvidenceFrames, aMomentWithoutItsOwnPictureTakesTheLastOneInTheSecondBefore) {
    FakeMediaReader reader;
    FakeMediaReader::File file;
    file.info = MediaReader::Info{10.0, 8, 8, {}};
    file.pictures[2.0] = solid(8, 8, 20);
    file.pictures[2.5] = solid(8, 8, 25);
    reader.files[video] = file;
    EXPECT_EQ(greyOf(EvidenceRenderer::frame(reader, video, 3.2)), 25);
    EXPECT_THROW(EvidenceRenderer::frame(reader, video, 4), RenderError) << "nothing within a second before";
}

TEST(EvidenceFrames, filesWithoutPicturesFail) {
    FakeMediaReader reader;
    FakeMediaReader::File audioOnly;
    audioOnly.info = MediaReader::Info{10.0, 0, 0, {1}};
    reader.files["/audio.m4a"] = audioOnly;
    try {
        EvidenceRenderer::frame(reader, "/audio.m4a", 1);
        FAIL() << "a file without video gave a frame";
    } catch (const RenderError& error) {
        EXPECT_EQ(error.errorCase(), RenderError::Case::noFrame);
        EXPECT_EQ(error.userMessage(), "Couldn’t read the video at that moment");
    }
    EXPECT_THROW(EvidenceRenderer::frame(reader, "/missing.mp4", 1), MediaReaderError);
}

TEST(EvidenceFrames, changeCentreFindsASmallChange) {
    struct Case {
        const char* what;
        Picture earlier, later;
        std::optional<UnitPoint> centre;
    };
    const Case cases[] = {
        {"identical", solid(40, 20, 10), solid(40, 20, 10), std::nullopt},
        {"one pixel", solid(40, 20, 10), solid(40, 20, 10, std::pair{5, 5}, 1), std::nullopt},
        {"a small window", solid(40, 20, 10), solid(40, 20, 10, std::pair{30, 4}, 2), UnitPoint{31.0 / 40, 5.0 / 20}},
        {"a scene cut", solid(40, 20, 10), solid(40, 20, 200), std::nullopt},
        {"slight noise", solid(40, 20, 10), solid(40, 20, 30), std::nullopt},
        {"no pixels", Picture{}, solid(40, 20, 10), std::nullopt},
    };
    for (const auto& each : cases) {
        const auto centre = EvidenceRenderer::changeCentre(each.earlier, each.later);
        ASSERT_EQ(centre.has_value(), each.centre.has_value()) << each.what;
        if (centre) {
            EXPECT_NEAR(centre->x, each.centre->x, 1e-9) << each.what;
            EXPECT_NEAR(centre->y, each.centre->y, 1e-9) << each.what;
        }
    }
}

TEST(EvidenceFrames, theFocusIsThePointerElseWhatChanged) {
    FakeMediaReader reader;
    FakeMediaReader::File file;
    file.info = MediaReader::Info{10.0, 40, 20, {}};
    file.pictures[4.5] = solid(40, 20, 10);
    file.pictures[5.0] = solid(40, 20, 10, std::pair{30, 4}, 2);
    reader.files[video] = file;
    const auto track = [](double t, double x) { return CursorTrack{{{t, x, 0.25}}}; };

    EXPECT_EQ(EvidenceRenderer::focusPoint(reader, video, 5, track(5.8, 0.1)), (UnitPoint{0.1, 0.25}));
    const auto motion = EvidenceRenderer::focusPoint(reader, video, 5, track(6.5, 0.1));
    ASSERT_TRUE(motion) << "a sample 1.5 s away is not used";
    EXPECT_NEAR(motion->x, 31.0 / 40, 0.03);
    EXPECT_TRUE(EvidenceRenderer::focusPoint(reader, video, 5, track(5, 1.2)).has_value()) << "falls back to motion";
    EXPECT_NE(EvidenceRenderer::focusPoint(reader, video, 5, track(5, 1.2)), (UnitPoint{1.2, 0.25}));
    EXPECT_FALSE(EvidenceRenderer::focusPoint(reader, video, 0.05, std::nullopt));
    EXPECT_FALSE(EvidenceRenderer::focusPoint(reader, "/missing.mp4", 5, std::nullopt));

    FakeMediaReader shortReader;
    shortReader.files[video] = videoFile(0.5);
    EXPECT_FALSE(EvidenceRenderer::focusPoint(shortReader, video, 0.4, std::nullopt)) << "a video of 0.5 s";
}

TEST(EvidenceFrames, oneReadGivesTheSameFrameAndFocusAsTwo) {
    FakeMediaReader reader;
    FakeMediaReader::File file;
    file.info = MediaReader::Info{10.0, 40, 20, {}};
    file.pictures[4.5] = solid(40, 20, 10);
    file.pictures[5.0] = solid(40, 20, 10, std::pair{30, 4}, 2);
    file.pictures[7.0] = solid(40, 20, 70);
    reader.files[video] = file;
    for (const double time : {5.0, 7.5, 4.6}) {
        SCOPED_TRACE(time);
        const auto separately = EvidenceRenderer::focusPoint(reader, video, time, std::nullopt);
        const auto moment = EvidenceRenderer::moment(reader, video, time, std::nullopt);
        EXPECT_EQ(moment.focus, separately);
        EXPECT_EQ(moment.frame.pixels, EvidenceRenderer::frame(reader, video, time).pixels);
    }
    const auto pointed = EvidenceRenderer::moment(reader, video, 5, CursorTrack{{{5, 0.2, 0.3}}});
    EXPECT_EQ(pointed.focus, (UnitPoint{0.2, 0.3}));
    EXPECT_THROW(EvidenceRenderer::moment(reader, video, 3, std::nullopt), RenderError);
}

TEST(EvidenceGIFFrames, framesComeAtTheCaptureRateAndGapsRepeatTheFrameBefore) {
    FakeMediaReader reader;
    reader.files[video] = videoFile(2);
    const auto collected = EvidenceRenderer::collectFrames(reader, video, 1, std::nullopt);
    EXPECT_EQ(collected.frames.size(), 20u) << "a 2 s video gives 0 to 1.9 s";
    EXPECT_DOUBLE_EQ(collected.start, 0);
    EXPECT_DOUBLE_EQ(collected.end, 2);

    FakeMediaReader gaps;
    auto file = videoFile(10);
    for (const double dropped : {0.0, 1.0 / 30, 0.1, 0.1 + 1.0 / 30, 0.5, 0.5 + 1.0 / 30})
        file.pictures.erase(file.pictures.find(dropped) != file.pictures.end() ? dropped : -1);
    std::erase_if(file.pictures, [](const auto& entry) {
        return entry.first < 0.2 - 1e-9 || (entry.first > 0.45 && entry.first < 0.55);
    });
    gaps.files[video] = file;
    const auto withGaps = EvidenceRenderer::collectFrames(gaps, video, 1, std::nullopt);
    ASSERT_EQ(withGaps.frames.size(), 28u) << "the first two moments are dropped";
    EXPECT_EQ(greyOf(withGaps.frames[0]), 6) << "starts with the third moment's picture";
    EXPECT_EQ(greyOf(withGaps.frames[2]), 12);
    EXPECT_EQ(greyOf(withGaps.frames[3]), 12) << "the moment at 0.5 s repeats the one before";

    FakeMediaReader none;
    FakeMediaReader::File blank;
    blank.info = MediaReader::Info{10.0, 40, 20, {}};
    none.files[video] = blank;
    EXPECT_THROW(EvidenceRenderer::collectFrames(none, video, 1, std::nullopt), RenderError);
}

TEST(EvidenceGIFFrames, wideFramesAreKeptNarrow) {
    const Picture wide = solid(1600, 1000, 90);
    const Picture narrow = EvidenceRenderer::narrowed(wide, 800);
    EXPECT_EQ(narrow.width, 800);
    EXPECT_EQ(narrow.height, 500);
    EXPECT_EQ(greyOf(narrow), 90);
    EXPECT_EQ(EvidenceRenderer::narrowed(solid(600, 10, 1), 800).width, 600);
}

struct EncodeCall {
    std::size_t frames;
    int width;
    double delay;
};

// An encoder whose output size is given per width.
EvidenceRenderer::GIFEncoder fakeEncoder(std::vector<EncodeCall>& calls, std::function<std::size_t(int)> size) {
    return [&calls, size](const std::vector<const Picture*>& frames, int width, double delay) {
        calls.push_back({frames.size(), width, delay});
        return std::string(size(width), 'g');
    };
}

TEST(EvidenceGIFSteps, stepsDownUntilTheGIFFits) {
    EvidenceRenderer::Collected collected;
    for (int index = 0; index < 30; ++index)
        collected.frames.push_back(solid(4, 4, static_cast<std::uint8_t>(index)));
    collected.start = 98.2;
    collected.end = 101.2;
    constexpr std::size_t limit = EvidenceRenderer::gifByteLimit;

    std::vector<EncodeCall> calls;
    auto data = EvidenceRenderer::stepDown(
        collected, 100, fakeEncoder(calls, [](int width) { return width > 480 ? limit + 1 : limit; }));
    EXPECT_EQ(data.size(), limit) << "exactly the limit is accepted";
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].frames, 30u);
    EXPECT_DOUBLE_EQ(calls[0].delay, 0.1);
    EXPECT_EQ(calls[3].width, 480);
    EXPECT_EQ(calls[3].frames, 15u) << "every second frame";
    EXPECT_DOUBLE_EQ(calls[3].delay, 0.2);

    calls.clear();
    std::vector<const Picture*> fallback;
    auto lastResort = [&](const std::vector<const Picture*>& frames, int width, double delay) {
        calls.push_back({frames.size(), width, delay});
        if (frames.size() == 1) fallback = frames;
        return std::string(frames.size() == 1 ? 10 : limit + 1, 'g');
    };
    EXPECT_EQ(EvidenceRenderer::stepDown(collected, 100, lastResort).size(), 10u);
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[6].width, 256);
    EXPECT_EQ(calls[6].frames, 10u) << "every third frame";
    EXPECT_EQ(calls[7].width, 400);
    EXPECT_NEAR(calls[7].delay, 3.0, 1e-9);
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(greyOf(*fallback[0]), 18) << "the frame nearest the moment: round(10 × 1.8)";

    calls.clear();
    try {
        EvidenceRenderer::stepDown(collected, 100, fakeEncoder(calls, [](int) { return limit + 1; }));
        FAIL() << "an oversized GIF was returned";
    } catch (const RenderError& error) {
        EXPECT_EQ(error.errorCase(), RenderError::Case::tooLarge);
    }
}

TEST(EvidenceGIFSteps, nearlyEqualFramesMerge) {
    const std::vector<std::uint8_t> base(100, 50);
    auto differing = [&](int count, int by) {
        auto bytes = base;
        for (int index = 0; index < count; ++index)
            bytes[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(50 + by);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> kept, next;
        bool equal;
    };
    const Case cases[] = {
        {"identical", base, base, true},
        {"24 bytes off", base, differing(24, 17), true},
        {"25 bytes off", base, differing(25, 17), false},
        {"many bytes slightly", base, differing(100, 16), true},
        {"lengths differ", base, std::vector<std::uint8_t>(99, 50), false},
        {"nothing kept", {}, {}, false},
    };
    for (const auto& each : cases)
        EXPECT_EQ(EvidenceRenderer::bytesNearlyEqual(each.kept, each.next), each.equal) << each.what;
}

TEST(EvidenceGIFColours, fewColoursStayExactAndManyAreCut) {
    std::vector<std::uint8_t> pixels;
    const std::array<std::array<std::uint8_t, 3>, 3> colours = {{{255, 0, 0}, {0, 0, 255}, {20, 22, 19}}};
    for (int index = 0; index < 30; ++index) {
        const auto& colour = colours[static_cast<std::size_t>(index % 3)];
        pixels.insert(pixels.end(), {colour[0], colour[1], colour[2], 255});
    }
    const auto few = EvidenceQuantizer::quantize(pixels, 30);
    EXPECT_EQ(few.colours.size(), 3u);
    for (int index = 0; index < 30; ++index)
        EXPECT_EQ(few.colours[few.indices[static_cast<std::size_t>(index)]],
                  colours[static_cast<std::size_t>(index % 3)]);

    std::vector<std::uint8_t> gradient;
    for (int red = 0; red < 256; red += 4)
        for (int green = 0; green < 256; green += 4)
            gradient.insert(gradient.end(),
                            {static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), 128, 255});
    const auto many = EvidenceQuantizer::quantize(gradient, gradient.size() / 4);
    EXPECT_EQ(many.colours.size(), 256u);
    EXPECT_EQ(many.indices.size(), gradient.size() / 4);
    for (std::size_t index = 0; index < many.indices.size(); ++index) {
        const auto& colour = many.colours[many.indices[index]];
        EXPECT_LE(std::abs(int(colour[0]) - gradient[index * 4]), 24);
        EXPECT_LE(std::abs(int(colour[1]) - gradient[index * 4 + 1]), 24);
    }
}

} // namespace
} // namespace tovrin
