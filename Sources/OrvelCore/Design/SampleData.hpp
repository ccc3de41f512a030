#pragma once

#include <unicode/uversion.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"

U_NAMESPACE_BEGIN
class TimeZone;
U_NAMESPACE_END

namespace tovrin {

// The made-up recordings the design pictures show.
namespace SampleData {

enum class Kind { audio, screen };

struct Sample {
    std::int64_t daysAgo = 0; // calendar days before today
    int hour = 0;
    int minute = 0;
    std::string title;
    std::optional<std::string> source;
    std::optional<std::string> bundleID;
    double duration = 0; // seconds
    bool shared = false;
    bool microphone = false;
    RecordingInfo::Stage transcript = RecordingInfo::Stage::pending;
    RecordingInfo::Stage summary = RecordingInfo::Stage::pending;
    std::string summaryText;
    std::string transcriptText;
};

// The seven samples, in the order their recordings are made; made anew on each call.
std::vector<Sample> samples();

// The start of a sample: `now`'s day in `zone` moved back `daysAgo` calendar days, at
// hour:minute:00. A time the clock skips that day becomes the next one that exists; a time
// it passes twice, the first.
Date sampleStart(const icu::TimeZone& zone, Date now, std::int64_t daysAgo, int hour, int minute);

// The size of the sample screen video every sample recording carries.
inline constexpr int sampleVideoWidth = 1440;
inline constexpr int sampleVideoHeight = 900;

} // namespace SampleData

struct SampleLibraryResult {
    std::string featuredID;                  // empty when the featured sample was not written
    std::vector<std::string> transcribedIDs; // transcript done, in the library's order
};

// Turns every sample into a recording folder of `library` (with a copy of `video` when one
// is given), gives the featured sample its sent task and lists the library. A sample that
// cannot be written is left out; the others still are.
SampleLibraryResult writeSampleLibrary(const RecordingLibrary& library, const std::optional<std::filesystem::path>& video,
                                       Date now, const icu::TimeZone& zone);
// The same, with each sample's video made to last as long as its record says: the detail
// shows its media's own length, so a shorter video would show a 21-minute sample as "1 s".
// `videoOfLength` gives the video of a length in seconds, or none.
using SampleVideoOfLength = std::function<std::optional<std::filesystem::path>(double seconds)>;
SampleLibraryResult writeSampleLibrary(const RecordingLibrary& library, const SampleVideoOfLength& videoOfLength,
                                       Date now, const icu::TimeZone& zone);

// The records of `records` whose `shared` flag is set.
std::vector<RecordingInfo> sharedSamples(const std::vector<RecordingInfo>& records);

// Deletes a file or a folder with everything in it; errors are ignored.
void removeDesignItem(const std::filesystem::path& item);

} // namespace tovrin
