#include "OrvelCore/Transcription/LiveNotesSchedule.hpp"

#include <algorithm>

namespace tovrin {

double LiveNotesSchedule::speechSince(const std::vector<RecordingTranscript::Segment>& segments, double upTo) const {
    double total = 0;
    for (const auto& segment : segments) {
        if (segment.start >= notedUpTo - 0.01 && segment.start < upTo)
            total += std::max(segment.end - segment.start, 0.0);
    }
    return total;
}

} // namespace tovrin
