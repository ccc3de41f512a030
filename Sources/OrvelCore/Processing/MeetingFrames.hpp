#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "OrvelCore/Platform/MediaReader.hpp"
#include "OrvelCore/Platform/TextRecognizer.hpp"
#include "OrvelCore/Transcription/FrameReading.hpp"

namespace tovrin {

// Reading the participant tiles of a call's video: the names on the tiles (text recognition,
// kept only when a text reads as a person's name) and which tile carries the coloured frame
// of the active speaker. Names are recognised at most every 5 s; the speaking mark is tested
// in every frame. Everything blocks; callers run it off the main thread.
namespace MeetingFrames {

// A tile name and its box in pixels, origin at the top left.
struct NameBox {
    std::string name;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const NameBox&) const = default;
};

// The words from the first to the last that begin with an upper-case character and hold a
// letter, joined with single spaces; empty when there is none.
std::string cleanLabel(std::string_view text);

// The names on the tiles: recognised lines, cleaned, that read as a person's name and lie
// below the top 8 % of the picture. A recognition that fails finds none.
std::vector<NameBox> tileNames(const MediaReader::Picture& picture, TextRecognizer& recognizer);

// The grey levels of a picture, the form the text recogniser reads.
GreyImage greyImage(const MediaReader::Picture& picture);

// Whether the tile's coloured frame runs below and to the left of the name's box.
bool isMarkedSpeaking(const MediaReader::Picture& picture, const NameBox& box);

// The state of one reader of a call's frames.
struct Reader {
    std::vector<NameBox> labels;
    double lastRead = -std::numeric_limits<double>::infinity();

    // The tiles of the picture shown at `time` seconds: the names recognised afresh when 5 s
    // or more passed since the last recognition, else the stored ones, each with its mark.
    std::vector<TileLabel> read(const MediaReader::Picture& picture, double time, TextRecognizer& recognizer);
};

// One reading per second of the media's video (at 0.5 s, 1.5 s, ... while below its length,
// each picture within 0.5 s of its time), in time order. Empty without a video track or a
// positive length. Throws the reader's error when the file cannot be read.
std::vector<FrameReading> readings(MediaReader& reader, const std::filesystem::path& media, TextRecognizer& recognizer);

} // namespace MeetingFrames
} // namespace tovrin
