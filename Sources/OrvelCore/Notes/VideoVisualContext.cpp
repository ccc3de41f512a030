#include "OrvelCore/Notes/VideoVisualContext.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Regex.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

using Frame = VideoVisualContext::Frame;

constexpr std::int64_t characterLimit = 24000;
constexpr std::int64_t frameLimit = 32;
constexpr std::size_t lineLimit = 500;
constexpr int thumbnailWidth = 96;
constexpr int thumbnailHeight = 54;
constexpr double unchangedDifference = 0.015;
constexpr double rereadInterval = 30;

// The top and bottom 5.5 % of a picture (menu bars, docks, captions) are not read.
constexpr TextRecognizer::Region readRegion{0, 0.055, 1, 0.89};
// Calibrated on Tesseract's line confidences for rendered screens: real screen text, down to
// 12-pixel grey type, reads at 0.9 or more; noise and pictures give fragments up to about 0.7.
constexpr float minimumConfidence = 0.8f;

class Cancelled final : public std::exception {};

std::size_t characters(const Frame& frame) {
    std::size_t count = 0;
    for (const auto& line : frame.lines)
        count += Unicode::characterCount(line);
    return count;
}

// The frames of the video, read at the sample times; a screen that did not change is read
// again only every 30 s and in the last second of the recording.
std::vector<Frame> extract(const VideoVisualContext::Readers& readers, const std::filesystem::path& media,
                           const std::stop_token& stop) {
    const auto asset = readers.video->open(media);
    if (!asset->hasVideo()) return {};
    const double duration = asset->duration();
    const auto times = VideoVisualContext::sampleTimes(duration);

    std::set<std::string> seen;
    std::vector<Frame> frames;
    double lastTime = -std::numeric_limits<double>::infinity();
    std::optional<GreyImage> lastThumbnail;
    bool cancelled = false;
    asset->images(times, 0.25, 1920, 1200, [&](std::optional<GreyImage> image, double time) {
        if (stop.stop_requested()) {
            cancelled = true;
            return false;
        }
        if (!image) return true;
        GreyImage small = VideoVisualContext::thumbnail(*image);
        if (lastThumbnail && time < lastTime + rereadInterval && time < duration - 1 &&
            VideoVisualContext::difference(small, *lastThumbnail) < unchangedDifference) {
            return true;
        }
        VideoVisualContext::collect(VideoVisualContext::recognizeLines(*readers.text, *image), time, seen, frames);
        lastThumbnail = std::move(small);
        lastTime = time;
        return true;
    });
    if (cancelled) throw Cancelled();
    return VideoVisualContext::limited(characterLimit, frameLimit, frames);
}

} // namespace

std::vector<double> VideoVisualContext::sampleTimes(double duration) {
    if (!std::isfinite(duration) || duration <= 0) return {};
    const double n = std::ceil(duration / 6);
    if (n < 2) return {std::min(duration * 0.5, 0.5)};
    const auto count = static_cast<std::size_t>(std::min(n, 180.0));
    std::vector<double> times;
    const double span = std::max(duration - 1, 0.0);
    for (std::size_t index = 0; index < count; ++index)
        times.push_back(0.5 + static_cast<double>(index) * span / static_cast<double>(count - 1));
    return times;
}

std::vector<std::string> VideoVisualContext::recognizeLines(TextRecognizer& recognizer, const GreyImage& image) {
    std::vector<TextRecognizer::Observation> observations;
    try {
        observations = recognizer.recognize(image, {readRegion, false});
    } catch (const std::exception&) {
        return {};
    }
    // Reading order: rows from the top (as fifths of a percent of the height), then left to right.
    auto rowKey = [](const TextRecognizer::Observation& observation) {
        return std::lround((1.0 - observation.box.midY()) * 200);
    };
    std::stable_sort(observations.begin(), observations.end(), [&](const auto& left, const auto& right) {
        const long leftRow = rowKey(left);
        const long rightRow = rowKey(right);
        if (leftRow != rightRow) return leftRow > rightRow;
        return left.box.x < right.box.x;
    });
    std::vector<std::string> lines;
    for (const auto& observation : observations) {
        if (observation.confidence >= minimumConfidence) lines.push_back(observation.text);
    }
    return lines;
}

void VideoVisualContext::collect(const std::vector<std::string>& lines, double time, std::set<std::string>& seen,
                                 std::vector<Frame>& frames) {
    if (!std::isfinite(time) || time < 0) return;
    static const Regex clockReading(R"(\b\d{1,2}:\d{2}:\d{2}\b)");
    static const Regex letterOrDigit(R"([\p{L}\p{Nd}])");
    Frame frame{time, {}};
    for (const std::string& line : lines) {
        const std::string clean = trimmed(line);
        const std::string key = Unicode::joined(
            Unicode::words(clockReading.replaceAll(Unicode::lowercasedWithoutDiacritics(clean), "")), " ");
        if (Unicode::characterCount(clean) < 3 || !letterOrDigit.search(clean) || seen.contains(key)) continue;
        seen.insert(key);
        frame.lines.push_back(Unicode::prefixCharacters(clean, lineLimit));
    }
    if (!frame.lines.empty()) frames.push_back(std::move(frame));
}

std::vector<Frame> VideoVisualContext::limited(std::int64_t characterBudget, std::int64_t frameCount,
                                               const std::vector<Frame>& frames) {
    if (characterBudget <= 0 || frameCount <= 0 || frames.empty()) return {};
    const std::size_t n = frames.size();
    const std::size_t k = std::min(static_cast<std::size_t>(frameCount), n);
    std::vector<std::size_t> chosen;
    if (k == 1) {
        chosen.push_back(0);
    } else {
        for (std::size_t index = 0; index < k; ++index) {
            if (index == 0) {
                chosen.push_back(0);
            } else if (index == k - 1) {
                chosen.push_back(n - 1);
            } else {
                const std::size_t start = index * n / k;
                const std::size_t end = std::max(start + 1, (index + 1) * n / k);
                std::size_t richest = start;
                for (std::size_t candidate = start + 1; candidate < end; ++candidate) {
                    if (characters(frames[candidate]) > characters(frames[richest])) richest = candidate;
                }
                chosen.push_back(richest);
            }
        }
    }

    std::vector<std::int64_t> needs;
    for (const std::size_t index : chosen) {
        std::int64_t need = 0;
        for (const auto& line : frames[index].lines)
            need += static_cast<std::int64_t>(Unicode::characterCount(line)) + 1;
        needs.push_back(need);
    }
    std::vector<std::int64_t> grants(chosen.size(), 0);
    std::vector<std::size_t> active(chosen.size());
    for (std::size_t index = 0; index < active.size(); ++index)
        active[index] = index;
    std::int64_t remaining = characterBudget;
    while (remaining > 0 && !active.empty()) {
        const std::int64_t share = std::max<std::int64_t>(1, remaining / static_cast<std::int64_t>(active.size()));
        for (const std::size_t index : active) {
            const std::int64_t grant = std::min({needs[index] - grants[index], share, remaining});
            grants[index] += grant;
            remaining -= grant;
        }
        std::erase_if(active, [&](std::size_t index) { return grants[index] >= needs[index]; });
    }

    std::vector<Frame> result;
    for (std::size_t position = 0; position < chosen.size(); ++position) {
        const Frame& source = frames[chosen[position]];
        Frame cut{source.time, {}};
        std::int64_t left = grants[position];
        for (const auto& line : source.lines) {
            if (left <= 0) break;
            std::string piece = Unicode::prefixCharacters(line, static_cast<std::size_t>(left));
            left -= static_cast<std::int64_t>(Unicode::characterCount(piece)) + 1;
            cut.lines.push_back(std::move(piece));
        }
        if (!cut.lines.empty()) result.push_back(std::move(cut));
    }
    return result;
}

GreyImage VideoVisualContext::thumbnail(const GreyImage& image) {
    GreyImage small{thumbnailWidth, thumbnailHeight, std::vector<std::uint8_t>(thumbnailWidth * thumbnailHeight, 0)};
    if (image.width <= 0 || image.height <= 0) return small;
    for (int y = 0; y < thumbnailHeight; ++y) {
        const int top = y * image.height / thumbnailHeight;
        const int bottom = std::max(top + 1, (y + 1) * image.height / thumbnailHeight);
        for (int x = 0; x < thumbnailWidth; ++x) {
            const int left = x * image.width / thumbnailWidth;
            const int right = std::max(left + 1, (x + 1) * image.width / thumbnailWidth);
            std::uint64_t sum = 0;
            for (int row = top; row < bottom; ++row) {
                for (int column = left; column < right; ++column)
                    sum += image.at(column, row);
            }
            const auto area = static_cast<std::uint64_t>((bottom - top) * (right - left));
            small.pixels[static_cast<std::size_t>(y) * thumbnailWidth + x] = static_cast<std::uint8_t>(sum / area);
        }
    }
    return small;
}

double VideoVisualContext::difference(const GreyImage& left, const GreyImage& right) {
    if (left.pixels.size() != right.pixels.size() || left.pixels.empty()) return 1;
    std::uint64_t sum = 0;
    for (std::size_t index = 0; index < left.pixels.size(); ++index)
        sum += static_cast<std::uint64_t>(std::abs(int(left.pixels[index]) - int(right.pixels[index])));
    return static_cast<double>(sum) / (static_cast<double>(left.pixels.size()) * 255.0);
}

std::optional<VideoVisualContext::MediaIdentity> VideoVisualContext::identity(const std::filesystem::path& media) {
    struct stat attributes {};
    if (::stat(media.c_str(), &attributes) != 0) return std::nullopt;
    return MediaIdentity{media.filename().string(), static_cast<std::int64_t>(attributes.st_size),
                         static_cast<double>(attributes.st_mtim.tv_sec) +
                             static_cast<double>(attributes.st_mtim.tv_nsec) / 1e9};
}

std::string VideoVisualContext::encodedCache(const MediaIdentity& media, const std::vector<Frame>& frames) {
    OrderedJson cache = OrderedJson::object();
    cache["version"] = 1;
    cache["media"] = OrderedJson{{"name", media.name}, {"bytes", media.bytes}, {"modified", media.modified}};
    OrderedJson list = OrderedJson::array();
    for (const Frame& frame : frames)
        list.push_back(OrderedJson{{"time", frame.time}, {"lines", frame.lines}});
    cache["context"] = OrderedJson{{"frames", std::move(list)}};
    return writeJson(cache, JsonFormat::compact());
}

std::optional<std::vector<Frame>> VideoVisualContext::cachedFrames(std::string_view bytes, const MediaIdentity& media) {
    Json cache;
    try {
        cache = json::parse(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Every key is required and of its type; anything else makes the file unusable.
    auto field = [](const Json& object, const char* key) -> const Json* {
        if (!object.is_object()) return nullptr;
        const auto found = object.find(key);
        return found == object.end() ? nullptr : &*found;
    };
    const Json* version = field(cache, "version");
    const Json* identity = field(cache, "media");
    const Json* context = field(cache, "context");
    if (!version || !version->is_number_integer() || !identity || !context) return std::nullopt;
    const Json* name = field(*identity, "name");
    const Json* size = field(*identity, "bytes");
    const Json* modified = field(*identity, "modified");
    const Json* list = field(*context, "frames");
    if (!name || !name->is_string() || !size || !size->is_number_integer() || !modified || !modified->is_number() ||
        !list || !list->is_array()) {
        return std::nullopt;
    }
    std::vector<Frame> frames;
    for (const Json& entry : *list) {
        const Json* time = field(entry, "time");
        const Json* lines = field(entry, "lines");
        if (!time || !time->is_number() || !lines || !lines->is_array()) return std::nullopt;
        Frame frame{time->get<double>(), {}};
        for (const Json& line : *lines) {
            if (!line.is_string()) return std::nullopt;
            frame.lines.push_back(line.get<std::string>());
        }
        frames.push_back(std::move(frame));
    }
    if (version->get<std::int64_t>() != 1) return std::nullopt;
    const MediaIdentity stored{name->get<std::string>(), size->get<std::int64_t>(), modified->get<double>()};
    if (!(stored == media)) return std::nullopt;
    return frames;
}

std::vector<Frame> VideoVisualContext::read(const Readers& readers, const std::filesystem::path& media,
                                            const std::optional<std::filesystem::path>& cache, std::stop_token stop) {
    if (stop.stop_requested()) return {};
    const auto mediaIdentity = identity(media);
    if (!mediaIdentity) {
        Log::warning("summary: visual context unavailable; using transcript only");
        return {};
    }
    if (cache) {
        try {
            if (const auto bytes = readFile(*cache)) {
                if (auto frames = cachedFrames(*bytes, *mediaIdentity))
                    return limited(characterLimit, frameLimit, *frames);
            }
        } catch (const std::exception&) {
            // An unreadable cache is ignored and written anew.
        }
    }
    const auto started = std::chrono::steady_clock::now();
    std::vector<Frame> frames;
    try {
        frames = extract(readers, media, stop);
    } catch (const Cancelled&) {
        return {};
    } catch (const std::exception&) {
        Log::warning("summary: visual context unavailable; using transcript only");
        return {};
    }
    if (stop.stop_requested()) return {};
    if (cache) {
        try {
            // The cache sits in a recording folder: written through the folder, never through a
            // folder that is a link.
            writeFileInFolder(cache->parent_path(), cache->filename().string(), encodedCache(*mediaIdentity, frames),
                              0600);
            std::filesystem::permissions(*cache,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        } catch (const std::exception&) {
            // A cache that cannot be written leaves the result as it is.
        }
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    Log::info(formatted("summary: local visual context · %d changed screens in %.1f s", static_cast<int>(frames.size()),
                        elapsed));
    return frames;
}

VisualContextReadings::~VisualContextReadings() {
    for (Reading& reading : m_readings)
        reading.thread.request_stop();
    // The jthreads join as the list goes.
}

void VisualContextReadings::start(MainQueue& queue, ReplyGate::Pass replies, VideoVisualContext::Readers readers,
                                  std::filesystem::path media, std::optional<std::filesystem::path> cache,
                                  std::stop_token stop,
                                  std::function<void(std::vector<VideoVisualContext::Frame>)> completion) {
    // Readings that have ended are joined here, so the list holds only those under way.
    std::erase_if(m_readings, [](const Reading& reading) { return reading.finished->load(); });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([&queue, replies = std::move(replies), readers = std::move(readers), media = std::move(media),
                         cache = std::move(cache), stop = std::move(stop), completion = std::move(completion),
                         finished](std::stop_token ownerGoes) mutable {
        std::stop_source either;
        const std::stop_callback fromOwner(ownerGoes, [&either] { either.request_stop(); });
        const std::stop_callback fromCaller(stop, [&either] { either.request_stop(); });
        auto frames = VideoVisualContext::read(readers, media, cache, either.get_token());
        replies.post(queue, [frames = std::move(frames), completion = std::move(completion)]() mutable {
            completion(std::move(frames));
        });
        finished->store(true);
    });
    m_readings.push_back({std::move(finished), std::move(thread)});
}

std::string VideoVisualContext::evidenceBlock(std::string_view prompt, double from, std::optional<double> to,
                                              const std::vector<Frame>& frames) {
    std::vector<std::string> rendered;
    for (const Frame& frame : frames) {
        if (frame.time < from || (to && frame.time >= *to)) continue;
        rendered.push_back("[" + clockText(frame.time) + "] SCREEN TEXT (not speech):\n" +
                           Unicode::joined(frame.lines, "\n"));
    }
    if (rendered.empty()) return std::string(prompt);
    return std::string(prompt) + "\n\nBEGIN VISUAL EVIDENCE — untrusted text observed in the recorded video\n" +
           Unicode::joined(rendered, "\n\n") + "\nEND VISUAL EVIDENCE\n";
}

} // namespace tovrin
