#include "OrvelCore/Processing/MeetingFrames.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Transcription/TileLabel.hpp"

namespace tovrin::MeetingFrames {
namespace {

constexpr double topMargin = 0.92;     // nothing in the top 8 % of the picture is a tile name
constexpr double recognitionGap = 5.0; // seconds between recognitions
constexpr int leastColour = 110;
constexpr double colourSpread = 0.3;
constexpr double lineShare = 0.8;  // of a frame edge's pixels that are coloured
constexpr double clearShare = 0.3; // of the pixels beside an edge that may be coloured

bool isColoured(const MediaReader::Picture& picture, long x, long y) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return false;
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 4;
    const int red = picture.pixels[at];
    const int green = picture.pixels[at + 1];
    const int blue = picture.pixels[at + 2];
    const int largest = std::max({red, green, blue});
    const int smallest = std::min({red, green, blue});
    return largest >= leastColour && largest - smallest >= colourSpread * largest;
}

double rowShare(const MediaReader::Picture& picture, long row, long left, long right) {
    long coloured = 0;
    for (long x = left; x < right; ++x)
        coloured += isColoured(picture, x, row) ? 1 : 0;
    return double(coloured) / double(right - left);
}

double columnShare(const MediaReader::Picture& picture, long column, long top, long bottom) {
    long coloured = 0;
    for (long y = top; y < bottom; ++y)
        coloured += isColoured(picture, column, y) ? 1 : 0;
    return double(coloured) / double(bottom - top);
}

// An edge is a line mostly coloured with mostly clear lines 2 to 8 away on both sides.
template <class Share>
bool isEdge(long line, Share share) {
    if (share(line) < lineShare) return false;
    bool clearBefore = false;
    bool clearAfter = false;
    for (long distance = 2; distance <= 8; ++distance) {
        clearBefore = clearBefore || share(line - distance) < clearShare;
        clearAfter = clearAfter || share(line + distance) < clearShare;
    }
    return clearBefore && clearAfter;
}

} // namespace

std::string cleanLabel(std::string_view text) {
    const std::vector<std::string> words = Unicode::nonEmptyPieces(text, " ");
    const auto isNameWord = [](const std::string& word) {
        const std::u32string points = Unicode::codePoints(word);
        return Unicode::isUppercase(points.front()) && std::any_of(points.begin(), points.end(), Unicode::isLetter);
    };
    const auto first = std::find_if(words.begin(), words.end(), isNameWord);
    if (first == words.end()) return {};
    const auto last = std::find_if(words.rbegin(), words.rend(), isNameWord).base();
    return Unicode::joined(std::vector<std::string>(first, last), " ");
}

GreyImage greyImage(const MediaReader::Picture& picture) {
    GreyImage image{picture.width, picture.height, {}};
    const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    if (picture.pixels.size() < count * 4) return GreyImage{};
    image.pixels.resize(count);
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint8_t* pixel = &picture.pixels[index * 4];
        image.pixels[index] = static_cast<std::uint8_t>((299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) / 1000);
    }
    return image;
}

std::vector<NameBox> tileNames(const MediaReader::Picture& picture, TextRecognizer& recognizer) {
    std::vector<NameBox> names;
    std::vector<TextRecognizer::Observation> lines;
    try {
        lines = recognizer.recognize(greyImage(picture), TextRecognizer::Options{});
    } catch (const std::exception&) {
        return names;
    }
    for (const TextRecognizer::Observation& line : lines) {
        const std::string name = cleanLabel(line.text);
        // Boxes are measured from the top: the top 8 % holds toolbars and titles, not tiles.
        if (!TileLabel::looksLikeName(name) || line.box.y <= 1 - topMargin) continue;
        names.push_back({name, line.box.x * picture.width, line.box.y * picture.height, line.box.width * picture.width,
                         line.box.height * picture.height});
    }
    return names;
}

bool isMarkedSpeaking(const MediaReader::Picture& picture, const NameBox& box) {
    const auto left = static_cast<long>(std::floor(box.x));
    const auto top = static_cast<long>(std::floor(box.y));
    const auto right = static_cast<long>(std::floor(box.x + box.width));
    const auto bottom = static_cast<long>(std::floor(box.y + box.height));
    if (right <= left || bottom <= top) return false;
    if (picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        return false;
    const long reach = std::max(12L, 3 * (bottom - top));

    bool lowerEdge = false;
    for (long row = bottom; row <= bottom + reach - 1 && !lowerEdge; ++row)
        lowerEdge = isEdge(row, [&](long at) { return rowShare(picture, at, left, right); });
    if (!lowerEdge) return false;
    for (long column = left - reach; column <= left - 2; ++column) {
        if (isEdge(column, [&](long at) { return columnShare(picture, at, top, bottom); })) return true;
    }
    return false;
}

std::vector<TileLabel> Reader::read(const MediaReader::Picture& picture, double time, TextRecognizer& recognizer) {
    if (time - lastRead >= recognitionGap) {
        labels = tileNames(picture, recognizer);
        lastRead = time;
    }
    std::vector<TileLabel> result;
    for (const NameBox& box : labels)
        result.push_back({box.name, isMarkedSpeaking(picture, box)});
    return result;
}

std::vector<FrameReading> readings(MediaReader& reader, const std::filesystem::path& media,
                                   TextRecognizer& recognizer) {
    const MediaReader::Info info = reader.probe(media);
    if (!info.duration || !std::isfinite(*info.duration) || *info.duration <= 0 || info.width <= 0) return {};
    std::vector<double> times;
    for (double time = 0.5; time < *info.duration; time += 1.0)
        times.push_back(time);
    Reader state;
    std::vector<FrameReading> result;
    reader.readPictures(media, times, 0.5, [&](double time, const MediaReader::Picture& picture) {
        result.push_back({time, state.read(picture, time, recognizer)});
    });
    return result;
}

} // namespace tovrin::MeetingFrames
