#include "OrvelCore/Capture/CursorTrack.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

namespace {

constexpr double nearLimit = 1.0; // seconds between the asked time and a usable sample

double requiredNumber(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        throw DecodingError(std::string("cursor track: ") + key + " must be a number");
    return found->get<double>();
}

} // namespace

std::optional<CursorTrack::Point> CursorTrack::position(double time) const {
    if (samples.empty() || std::isnan(time)) return std::nullopt;
    const auto after = std::lower_bound(samples.begin(), samples.end(), time,
                                        [](const Sample& sample, double value) { return sample.t < value; });
    const Sample* best = nullptr;
    if (after == samples.end()) {
        best = &samples.back();
    } else if (after == samples.begin()) {
        best = &*after;
    } else {
        const Sample& before = *(after - 1);
        best = (time - before.t) <= (after->t - time) ? &before : &*after;
    }
    if (std::fabs(best->t - time) > nearLimit) return std::nullopt;
    const auto inside = [](double value) { return value >= 0.0 && value <= 1.0; };
    if (!inside(best->x) || !inside(best->y)) return std::nullopt;
    return Point{best->x, best->y};
}

CursorTrack CursorTrack::fromJson(const Json& object) {
    if (!object.is_object()) throw DecodingError("cursor track: not an object");
    const auto list = object.find("samples");
    if (list == object.end() || !list->is_array()) throw DecodingError("cursor track: samples must be a list");
    CursorTrack track;
    track.samples.reserve(list->size());
    for (const Json& item : *list) {
        if (!item.is_object()) throw DecodingError("cursor track: a sample must be an object");
        track.samples.push_back({requiredNumber(item, "t"), requiredNumber(item, "x"), requiredNumber(item, "y")});
    }
    return track;
}

Json CursorTrack::toJson() const {
    Json list = Json::array();
    for (const Sample& sample : samples)
        list.push_back({{"t", sample.t}, {"x", sample.x}, {"y", sample.y}});
    return Json{{"samples", std::move(list)}};
}

std::optional<CursorTrack> CursorTrack::read(const std::filesystem::path& folder) {
    try {
        const auto text = readFile(folder / fileName);
        if (!text) return std::nullopt;
        return fromJson(json::parse(*text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void CursorTrack::write(const std::filesystem::path& folder) const {
    writeFileInFolder(folder, fileName, writeJson(toJson(), JsonFormat::compact()));
}

} // namespace tovrin
