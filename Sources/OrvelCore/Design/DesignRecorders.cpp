#include "OrvelCore/Design/DesignRecorders.hpp"

#include <cmath>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Meetings/CalendarFlapEntrance.hpp"

namespace tovrin {

void CaptureLog::append(std::string_view picture, std::string_view variant, std::string_view way) {
    std::string line(picture);
    line += "-";
    line += variant;
    line += ": ";
    line += way;
    m_lines.push_back(std::move(line));
}

std::string CaptureLog::text() const {
    std::string text;
    for (std::size_t index = 0; index < m_lines.size(); ++index) {
        if (index > 0) text += "\n";
        text += m_lines[index];
    }
    return text;
}

bool writeDesignFile(const std::filesystem::path& folder, std::string_view name, std::string_view bytes) {
    try {
        writeFileAtomically(folder / name, bytes, 0644);
        return true;
    } catch (const std::exception& error) {
        Log::warning("design: " + std::string(name) + " was not written: " + error.what());
        return false;
    }
}

bool writeDesignReport(const std::filesystem::path& folder, std::string_view name, const Json& report) {
    JsonFormat format;
    format.layout = JsonFormat::Layout::pretty;
    return writeDesignFile(folder, name, writeJson(report, format));
}

std::vector<LiveTurn> sampleTurns(const std::vector<std::pair<LiveSpeakers::Who, std::string>>& lines) {
    std::vector<LiveTurn> turns;
    turns.reserve(lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const double start = 600.0 + 14.0 * static_cast<double>(index);
        turns.push_back({lines[index].first, start, start + 12.0, lines[index].second});
    }
    return turns;
}

Json motionSample(bool running, Date now, Date reference) {
    const auto elapsed = std::chrono::duration<double>(now - reference).count();
    return Json{{"ms", static_cast<std::int64_t>(std::trunc(elapsed * 1000.0))}, {"running", running}};
}

std::size_t runningSampleCount(const Json& samples) {
    if (!samples.is_array()) return 0;
    std::size_t count = 0;
    for (const auto& sample : samples) {
        if (!sample.is_object()) continue;
        const auto running = sample.find("running");
        if (running != sample.end() && running->is_boolean() && running->get<bool>()) ++count;
    }
    return count;
}

Json flapPoseAngles(const std::vector<int>& milliseconds) {
    Json poses = Json::array();
    for (const int ms : milliseconds) {
        const double elapsed = static_cast<double>(ms) / 1000.0;
        const auto left = CalendarDayFlap::phase(0, 0, elapsed, false);
        const auto right = CalendarDayFlap::phase(4, 1, elapsed, false);
        poses.push_back(Json{{"ms", ms},
                             {"leftDegrees", left.degrees},
                             {"leftUpper", left.upper},
                             {"rightDegrees", right.degrees},
                             {"rightUpper", right.upper}});
    }
    return poses;
}

void sampleSettings(Settings& settings) {
    settings.team.endpoint = "https://s3.example-storage.net";
    settings.team.region = "eu-central-1";
    settings.team.bucket = "kelvane-recordings";
    settings.team.memberName = std::string(sampleMemberName);
}

} // namespace tovrin
