#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/SettingsFile/Settings.hpp"
#include "OrvelCore/Transcription/LiveSpeakers.hpp"

namespace tovrin {

// The lines "<picture>-<variant>: <way>" of every capture of a run, in capture order.
class CaptureLog {
public:
    static constexpr std::string_view fileName = "capture-log.txt";

    void append(std::string line) { m_lines.push_back(std::move(line)); }
    void append(std::string_view picture, std::string_view variant, std::string_view way);
    const std::vector<std::string>& lines() const { return m_lines; }

    // The lines joined by "\n", without a newline after the last.
    std::string text() const;

private:
    std::vector<std::string> m_lines;
};

// Writes `bytes` as `name` in `folder` atomically (a link at the name is replaced, never
// followed). A failure is logged as "warning: design: …" and gives false.
bool writeDesignFile(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

// A report: pretty-printed, keys sorted.
bool writeDesignReport(const std::filesystem::path& folder, std::string_view name, const Json& report);

// The sample live transcript: line i from 600 + 14 i s to 612 + 14 i s.
std::vector<LiveTurn> sampleTurns(const std::vector<std::pair<LiveSpeakers::Who, std::string>>& lines);

// {"ms", "running"} for a motion report: milliseconds since `reference`, truncated.
Json motionSample(bool running, Date now, Date reference);
// The samples whose "running" is the Bool true.
std::size_t runningSampleCount(const Json& samples);

// The poses of the day flap's two cards (digit 0 on the left, digit 4 on the right) at each
// time, in whole milliseconds, with motion on.
Json flapPoseAngles(const std::vector<int>& milliseconds);

// Fills in the settings every design picture shows, among them a team on an S3-compatible
// bucket under a sample member name.
void sampleSettings(Settings& settings);
inline constexpr std::string_view sampleMemberName = "Marta Quiroga";

} // namespace tovrin
