#include "OrvelCore/Dictation/LatencyLog.hpp"

#include <cstdio>
#include <vector>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

std::string milliseconds(double seconds) {
    return format("%.0f", seconds * 1000);
}

std::string counted(std::int64_t count, const char* noun, bool plural) {
    return std::to_string(count) + " " + noun + (plural && count != 1 ? "s" : "");
}

} // namespace

LatencyLog::LatencyLog(Write write)
    : m_write(std::move(write)) {}

LatencyLog::Write LatencyLog::defaultWrite() {
    return [](const std::string& line) { Log::info(line); };
}

void LatencyLog::dictationFinished(const DictationResult& result) {
    if (m_write) m_write(line(result));
}

std::string LatencyLog::line(const DictationResult& result) {
    std::vector<std::string> parts;
    parts.push_back("\u23F1 " + milliseconds(result.releaseToText) + " ms release\u2192text");
    parts.push_back(format("%.1f s audio", result.captureDuration));
    if (result.pressToFirstSample)
        parts.push_back("press\u2192first sample " + milliseconds(*result.pressToFirstSample) + " ms");
    parts.push_back("stop " + milliseconds(result.captureStop));
    const std::optional<TranscriberTimings>& timings = result.transcriber;
    if (!timings) {
        parts.push_back("transcribe " + milliseconds(result.transcriptionTime));
    } else {
        parts.push_back("pre " + milliseconds(timings->preprocessing));
        if (timings->languageDetection > 0) parts.push_back("detect " + milliseconds(timings->languageDetection));
        parts.push_back("enc " + milliseconds(timings->encoder));
        parts.push_back("dec " + milliseconds(timings->decoder));
        parts.push_back("post " + milliseconds(timings->postprocessing));
    }
    parts.push_back("process " + milliseconds(result.processing));
    parts.push_back("deliver " + milliseconds(result.delivery) + " ms");
    if (timings) {
        if (result.captureDuration > timings->audioSeconds + 0.05) {
            parts.push_back(format("trimmed to %.1f s", timings->audioSeconds));
        }
        if (timings->language) parts.push_back("lang " + *timings->language);
        parts.push_back(counted(timings->tokens, "tokens", false));
        parts.push_back(counted(timings->windows, "window", true));
        parts.push_back(counted(timings->fallbacks, "fallback", true));
    }
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += " \u00B7 ";
        text += part;
    }
    return text;
}

} // namespace tovrin
