#include "OrvelCore/Evidence/EvidenceRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "OrvelCore/Foundation/URLComponents.hpp"

namespace tovrin {

using EvidenceLayout::Rect;
using EvidenceLayout::UnitPoint;

EvidenceRenderer::RenderError::RenderError(Case errorCase)
    : std::runtime_error(std::string(name(errorCase)))
    , m_case(errorCase) {}

std::string_view EvidenceRenderer::RenderError::name(Case errorCase) {
    switch (errorCase) {
    case Case::noFrame: return "noFrame";
    case Case::noAudio: return "noAudio";
    case Case::encodeFailed: return "encodeFailed";
    case Case::tooLarge: return "tooLarge";
    }
    return "noFrame";
}

std::string EvidenceRenderer::RenderError::userMessage() const {
    switch (m_case) {
    case Case::noFrame: return "Couldn’t read the video at that moment";
    case Case::noAudio: return "Couldn’t read the audio";
    case Case::encodeFailed: return "Couldn’t write the image";
    case Case::tooLarge: return "The GIF came out too large to share";
    }
    return {};
}

namespace {

using Case = EvidenceRenderer::RenderError::Case;

// The tolerance within which a GIF takes the frame nearest to each of its moments.
constexpr double gifTolerance = 1.0 / 60;
// How far before the moment a card may take the last frame from.
constexpr double lookBehind = 1.0;

std::optional<EvidenceRenderer::Picture> firstPicture(MediaReader& reader, const std::filesystem::path& video,
                                                      std::span<const double> times, double tolerance) {
    std::optional<EvidenceRenderer::Picture> found;
    reader.readPictures(video, times, tolerance, [&](double, const EvidenceRenderer::Picture& picture) {
        if (!found) found = picture;
    });
    return found;
}

} // namespace

double EvidenceRenderer::targetTime(double time, std::optional<double> duration) {
    double target = std::isfinite(time) ? std::max(time, 0.0) : 0.0;
    if (duration && std::isfinite(*duration) && *duration > 0)
        target = std::max(0.0, std::min(target, *duration - 0.05));
    return target;
}

namespace {

// The last picture shown in the second before `target`: moments every 60th of a second, the
// latest one answered wins.
std::optional<EvidenceRenderer::Picture> lastBefore(MediaReader& reader, const std::filesystem::path& video,
                                                    double target) {
    std::vector<double> moments;
    for (int step = 60; step >= 0; --step)
        moments.push_back(std::max(0.0, target - lookBehind * step / 60.0));
    std::optional<EvidenceRenderer::Picture> last;
    reader.readPictures(video, moments, 1.0 / 120,
                        [&](double, const EvidenceRenderer::Picture& picture) { last = picture; });
    return last;
}

// The change between two pictures, compared at most 240 × 240 with the aspect kept.
std::optional<UnitPoint> smallChange(const EvidenceRenderer::Picture& earlier, const EvidenceRenderer::Picture& later) {
    const auto small = [](const EvidenceRenderer::Picture& picture) {
        const double scale = std::min({1.0, 240.0 / picture.width, 240.0 / picture.height});
        EvidenceRenderer::Picture result;
        result.width = std::max(1, static_cast<int>(std::lround(picture.width * scale)));
        result.height = std::max(1, static_cast<int>(std::lround(picture.height * scale)));
        const auto values = EvidenceRenderer::grey(picture, result.width, result.height);
        result.pixels.resize(values.size() * 4);
        for (std::size_t index = 0; index < values.size(); ++index) {
            result.pixels[index * 4] = result.pixels[index * 4 + 1] = result.pixels[index * 4 + 2] = values[index];
            result.pixels[index * 4 + 3] = 255;
        }
        return result;
    };
    if (earlier.width <= 0 || earlier.height <= 0 || later.width <= 0 || later.height <= 0) return std::nullopt;
    return EvidenceRenderer::changeCentre(small(earlier), small(later));
}

} // namespace

EvidenceRenderer::Moment EvidenceRenderer::moment(MediaReader& reader, const std::filesystem::path& video, double time,
                                                  const std::optional<CursorTrack>& cursor) {
    const MediaReader::Info info = reader.probe(video);
    if (info.width <= 0 || info.height <= 0) throw RenderError(Case::noFrame);
    const double target = targetTime(time, info.duration);
    Moment result;
    if (cursor) {
        if (const auto point = cursor->position(time)) result.focus = UnitPoint{point->x, point->y};
    }
    // The motion search compares the frame with the one half a second before.
    const double before = std::max(0.0, target - 0.5);
    const bool searches = !result.focus && info.duration && *info.duration > 0.6 && target > before + 0.1;
    try {
        std::optional<Picture> earlier;
        std::optional<Picture> now;
        if (searches) {
            const double moments[] = {before, target};
            reader.readPictures(video, moments, gifTolerance,
                                [&](double at, const Picture& picture) { (at < target ? earlier : now) = picture; });
        } else {
            const double moments[] = {target};
            reader.readPictures(video, moments, gifTolerance, [&](double, const Picture& picture) { now = picture; });
        }
        if (searches && earlier && now) result.focus = smallChange(*earlier, *now);
        if (!now) now = lastBefore(reader, video, target);
        if (!now) throw RenderError(Case::noFrame);
        result.frame = std::move(*now);
    } catch (const MediaReaderError&) {
        throw RenderError(Case::noFrame);
    }
    return result;
}

EvidenceRenderer::Picture EvidenceRenderer::frame(MediaReader& reader, const std::filesystem::path& video,
                                                  double time) {
    const MediaReader::Info info = reader.probe(video);
    if (info.width <= 0 || info.height <= 0) throw RenderError(Case::noFrame);
    const double target = targetTime(time, info.duration);
    try {
        const double exact[] = {target};
        if (auto picture = firstPicture(reader, video, exact, gifTolerance)) return std::move(*picture);
        if (auto last = lastBefore(reader, video, target)) return std::move(*last);
    } catch (const MediaReaderError&) {
        throw RenderError(Case::noFrame);
    }
    throw RenderError(Case::noFrame);
}

std::vector<std::uint8_t> EvidenceRenderer::grey(const Picture& picture, int width, int height) {
    std::vector<std::uint8_t> result(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (picture.width <= 0 || picture.height <= 0) return result;
    for (int row = 0; row < height; ++row) {
        const int fromTop = std::min(picture.height - 1, row * picture.height / height);
        for (int column = 0; column < width; ++column) {
            const int fromLeft = std::min(picture.width - 1, column * picture.width / width);
            const std::size_t at = (static_cast<std::size_t>(fromTop) * static_cast<std::size_t>(picture.width) +
                                    static_cast<std::size_t>(fromLeft)) *
                                   4;
            const double value =
                0.299 * picture.pixels[at] + 0.587 * picture.pixels[at + 1] + 0.114 * picture.pixels[at + 2];
            result[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)] =
                static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
        }
    }
    return result;
}

std::optional<UnitPoint> EvidenceRenderer::changeCentre(const Picture& earlier, const Picture& later) {
    const int width = std::min(earlier.width, later.width);
    const int height = std::min(earlier.height, later.height);
    if (width < 1 || height < 1) return std::nullopt;
    const auto wellFormed = [](const Picture& picture) {
        return picture.pixels.size() >=
               static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4;
    };
    if (!wellFormed(earlier) || !wellFormed(later)) return std::nullopt;
    const auto before = grey(earlier, width, height);
    const auto after = grey(later, width, height);
    std::size_t changed = 0;
    int left = width, right = -1, top = height, bottom = -1;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::size_t at =
                static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column);
            if (std::abs(int(before[at]) - int(after[at])) <= 24) continue;
            ++changed;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    const double share = static_cast<double>(changed) / (static_cast<double>(width) * height);
    if (changed < 2 || share >= 0.25) return std::nullopt;
    return UnitPoint{((left + right) / 2.0 + 0.5) / width, ((top + bottom) / 2.0 + 0.5) / height};
}

std::optional<UnitPoint> EvidenceRenderer::focusPoint(MediaReader& reader, const std::filesystem::path& video,
                                                      double time, const std::optional<CursorTrack>& cursor) {
    if (cursor) {
        if (const auto point = cursor->position(time)) return UnitPoint{point->x, point->y};
    }
    try {
        const MediaReader::Info info = reader.probe(video);
        if (!info.duration || !(*info.duration > 0.6)) return std::nullopt;
        const double now = targetTime(time, info.duration);
        const double before = std::max(0.0, now - 0.5);
        if (!(now > before + 0.1)) return std::nullopt;
        const double moments[] = {before, now};
        std::vector<Picture> pictures;
        reader.readPictures(video, moments, gifTolerance,
                            [&](double, const Picture& picture) { pictures.push_back(picture); });
        if (pictures.size() != 2) return std::nullopt;
        return smallChange(pictures[0], pictures[1]);
    } catch (...) {
        return std::nullopt;
    }
}

EvidenceRenderer::Picture EvidenceRenderer::cut(const Picture& picture, const Rect& crop) {
    const int x = std::max(0, static_cast<int>(crop.x));
    const int y = std::max(0, static_cast<int>(crop.y));
    const int right = std::min(picture.width, static_cast<int>(crop.x + crop.width));
    const int bottom = std::min(picture.height, static_cast<int>(crop.y + crop.height));
    Picture result;
    if (right <= x || bottom <= y) return result;
    result.width = right - x;
    result.height = bottom - y;
    result.pixels.resize(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height) * 4);
    for (int row = 0; row < result.height; ++row) {
        const auto* from =
            picture.pixels.data() + (static_cast<std::size_t>(y + row) * static_cast<std::size_t>(picture.width) +
                                     static_cast<std::size_t>(x)) *
                                        4;
        std::copy(from, from + static_cast<std::size_t>(result.width) * 4,
                  result.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(result.width) * 4);
    }
    return result;
}

EvidenceRenderer::Picture EvidenceRenderer::narrowed(const Picture& picture, int width) {
    if (width <= 0 || picture.width <= width) return picture;
    const int height =
        std::max(1, static_cast<int>(std::lround(static_cast<double>(picture.height) * width / picture.width)));
    Picture result;
    result.width = width;
    result.height = height;
    result.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int row = 0; row < height; ++row) {
        const int top = row * picture.height / height;
        const int bottom = std::max(top + 1, (row + 1) * picture.height / height);
        for (int column = 0; column < width; ++column) {
            const int left = column * picture.width / width;
            const int right = std::max(left + 1, (column + 1) * picture.width / width);
            unsigned sums[4] = {0, 0, 0, 0};
            for (int y = top; y < bottom; ++y) {
                const auto* pixel =
                    picture.pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                             static_cast<std::size_t>(left)) *
                                                4;
                for (int x = left; x < right; ++x, pixel += 4)
                    for (int channel = 0; channel < 4; ++channel)
                        sums[channel] += pixel[channel];
            }
            const unsigned count = static_cast<unsigned>((bottom - top) * (right - left));
            auto* out = result.pixels.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                                static_cast<std::size_t>(column)) *
                                                   4;
            for (int channel = 0; channel < 4; ++channel)
                out[channel] = static_cast<std::uint8_t>((sums[channel] + count / 2) / count);
        }
    }
    return result;
}

int EvidenceRenderer::captureRate(const std::vector<EvidenceLayout::GIFPlan>& plans) {
    int rate = 0;
    for (std::size_t index = 0; index < plans.size() && index < 5; ++index)
        rate = std::max(rate, plans[index].fps);
    return rate > 0 ? rate : 10;
}

EvidenceRenderer::Collected EvidenceRenderer::collectFrames(MediaReader& reader, const std::filesystem::path& video,
                                                            double time, const std::optional<CursorTrack>& cursor) {
    const MediaReader::Info info = reader.probe(video);
    if (info.width <= 0 || info.height <= 0) throw RenderError(Case::noFrame);
    const double duration = info.duration.value_or(0);
    const auto focus = focusPoint(reader, video, time, cursor);
    const auto [start, end] = EvidenceLayout::clipWindow(time, duration, gifLength);
    // The crop follows the pictures as shown, which a display matrix may have turned from
    // the size the track states; it is the same for every frame.
    std::optional<Rect> crop;
    const int rate = captureRate(EvidenceLayout::gifPlans());
    std::vector<double> times = EvidenceLayout::frameTimes(rate, start, end);
    for (double& moment : times)
        moment = targetTime(moment, info.duration);

    // Each moment's picture, when it came; in order.
    std::vector<std::optional<Picture>> read(times.size());
    std::size_t next = 0;
    try {
        reader.readPictures(video, times, gifTolerance, [&](double moment, const Picture& picture) {
            while (next < times.size() && times[next] < moment)
                ++next;
            if (!crop) crop = EvidenceLayout::cursorCrop(focus, {double(picture.width), double(picture.height)});
            if (next < times.size()) read[next++] = narrowed(cut(picture, *crop), collectedWidth);
        });
    } catch (const MediaReaderError&) {
        // What was read before the failure is kept; the rest repeats it.
    }
    Collected collected{{}, start, end};
    for (auto& picture : read) {
        if (picture && picture->width > 0 && picture->height > 0)
            collected.frames.push_back(std::move(*picture));
        else if (!collected.frames.empty())
            collected.frames.push_back(collected.frames.back());
    }
    if (collected.frames.empty()) throw RenderError(Case::noFrame);
    return collected;
}

std::string EvidenceRenderer::stepDown(const Collected& collected, double time, const GIFEncoder& encode) {
    if (collected.frames.empty()) throw RenderError(Case::noFrame);
    const auto plans = EvidenceLayout::gifPlans();
    const int rate = captureRate(plans);
    for (const auto& plan : plans) {
        const auto stride =
            static_cast<std::size_t>(std::max(1L, std::lround(static_cast<double>(rate) / std::max(plan.fps, 1))));
        std::vector<const Picture*> frames;
        for (std::size_t index = 0; index < collected.frames.size(); index += stride)
            frames.push_back(&collected.frames[index]);
        std::string data = encode(frames, plan.width, static_cast<double>(stride) / rate);
        if (data.size() <= gifByteLimit) return data;
    }
    const long last = static_cast<long>(collected.frames.size()) - 1;
    const long nearest = std::clamp(std::lround(rate * (time - collected.start)), 0L, last);
    std::string data =
        encode({&collected.frames[static_cast<std::size_t>(nearest)]}, 400, collected.end - collected.start);
    if (data.size() <= gifByteLimit) return data;
    throw RenderError(Case::tooLarge);
}

bool EvidenceRenderer::bytesNearlyEqual(std::span<const std::uint8_t> kept, std::span<const std::uint8_t> next) {
    if (kept.size() != next.size() || kept.empty()) return false;
    if (std::equal(kept.begin(), kept.end(), next.begin())) return true;
    int different = 0;
    for (std::size_t index = 0; index < kept.size(); ++index) {
        if (std::abs(int(kept[index]) - int(next[index])) > 16 && ++different > 24) return false;
    }
    return true;
}

std::string EvidenceRenderer::serviceDomain() {
    const auto parts = URLComponents::parse(TOVRIN_SERVICE_URL);
    return parts && parts->host ? *parts->host : std::string();
}

int EvidenceRenderer::stripHeight(int width) {
    return std::max(28, static_cast<int>(std::lround(width * 0.06)));
}

} // namespace tovrin
