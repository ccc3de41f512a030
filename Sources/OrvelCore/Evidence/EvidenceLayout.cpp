#include "OrvelCore/Evidence/EvidenceLayout.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin::EvidenceLayout {

namespace {

constexpr std::string_view ellipsis = "…";

bool fits(std::string_view text, const Face& face, double maximum) {
    return face.width(text) <= maximum;
}

// The text without `characters` (ASCII) at either end.
std::string trimmed(std::string_view text, std::string_view characters) {
    return Unicode::trimmedCharacters(text, characters);
}

} // namespace

double rounded(double value) {
    return std::round(value);
}

double textWidth(std::string_view text, const Face& face) {
    return face.width(text);
}

std::string truncate(std::string_view text, const Face& face, double maximum) {
    if (fits(text, face, maximum)) return std::string(text);
    std::vector<std::string> words = Unicode::nonEmptyPieces(text, " ");
    while (words.size() >= 2) {
        if (fits(Unicode::joined(words, " ") + std::string(ellipsis), face, maximum)) break;
        words.pop_back();
    }
    std::string kept = Unicode::joined(words, " ");
    while (!kept.empty()) {
        if (fits(kept + std::string(ellipsis), face, maximum)) break;
        const auto characters = Unicode::characters(kept);
        kept.resize(kept.size() - characters.back().size());
    }
    return trimmed(kept, " ,;:.") + std::string(ellipsis);
}

std::vector<std::string> wrap(std::string_view text, const Face& face, int maximumLines, double width) {
    const std::string normalised = Unicode::joined(Unicode::words(text), " ");
    if (normalised.empty() || maximumLines < 1 || !(width > 0)) return {};
    const std::u16string units = Unicode::toUTF16(normalised);
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (position < units.size()) {
        const std::size_t length = face.lineLength(units, position, width);
        if (length < 1) break;
        const std::size_t end = std::min(units.size(), position + length);
        if (static_cast<int>(lines.size()) == maximumLines - 1 && end < units.size()) {
            lines.push_back(truncate(Unicode::fromUTF16(std::u16string_view(units).substr(position)), face, width));
            return lines;
        }
        lines.push_back(trimmed(Unicode::fromUTF16(std::u16string_view(units).substr(position, end - position)), " "));
        position = end;
    }
    return lines;
}

Card card(int lines, double pictureWidthIn, double pictureHeightIn) {
    double height = 930;
    if (pictureWidthIn > 0 && pictureHeightIn > 0) height = rounded(pictureWidth * pictureHeightIn / pictureWidthIn);
    height = std::min(height, 1116.0);
    Card result;
    result.image = {margin, margin, pictureWidth, height};
    result.textTop = margin + height + 52;
    result.lines = std::clamp(lines, 1, maximumLines);
    result.metaBaseline = result.textTop + result.lines * 64 + 28 + 30;
    result.ruleY = result.metaBaseline + 44;
    result.footerBaseline = result.ruleY + 36 + 32;
    result.size = {cardWidth, rounded(result.footerBaseline + 44)};
    return result;
}

Rect fit(Size picture, Rect target) {
    if (!(picture.width > 0) || !(picture.height > 0)) return target;
    const double scale = std::min(target.height / picture.height, target.width / picture.width);
    const double width = rounded(picture.width * scale);
    const double height = rounded(picture.height * scale);
    const double x = target.x + (target.width - width) / 2;
    const double y = target.y + (target.height - height) / 2;
    const double left = std::floor(x);
    const double top = std::floor(y);
    return {left, top, std::ceil(x + width) - left, std::ceil(y + height) - top};
}

Rect cursorCrop(std::optional<UnitPoint> focus, Size frame) {
    if (!focus || frame.width < 1600) return {0, 0, frame.width, frame.height};
    const double width = std::min(frame.width, 1200.0);
    const double height = std::min(rounded(width / 1.6), frame.height);
    const double x = std::clamp(frame.width * focus->x - width / 2, 0.0, std::max(0.0, frame.width - width));
    const double y = std::clamp(frame.height * focus->y - height / 2, 0.0, std::max(0.0, frame.height - height));
    return {rounded(x), rounded(y), width, height};
}

std::pair<double, double> clipWindow(double time, double duration, double length) {
    if (!(duration > 0)) return {0, 0};
    const double span = std::min(length, duration);
    const double start = std::min(std::max(time - 0.6 * span, 0.0), std::max(duration - span, 0.0));
    return {start, std::min(start + span, duration)};
}

std::vector<double> frameTimes(int fps, double start, double end) {
    if (fps < 1) return {start};
    const double span = (end - start) * fps;
    const auto count = std::max<long long>(1, std::isfinite(span) ? static_cast<long long>(std::floor(span)) : 1);
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(count));
    for (long long index = 0; index < count; ++index)
        times.push_back(start + static_cast<double>(index) / fps);
    return times;
}

std::vector<GIFPlan> gifPlans() {
    std::vector<GIFPlan> plans = {{800, 10}, {720, 8}, {600, 8}, {480, 6}, {400, 5}};
    while (true) {
        const GIFPlan last = plans.back();
        const int width = 2 * static_cast<int>(rounded(last.width * 0.8 * 0.5));
        if (width < 240) break;
        plans.push_back({width, std::max(last.fps - 1, 2)});
    }
    return plans;
}

} // namespace tovrin::EvidenceLayout
