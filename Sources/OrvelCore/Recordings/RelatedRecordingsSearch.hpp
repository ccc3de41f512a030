#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Recordings/RelatedRecordings.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

namespace tovrin {

// What the related-recordings section of an open recording shows, and the search behind it:
// the own recordings with the speakers of their finished transcripts, the teammates' shared
// recordings, the group the matcher picks. Main thread only, apart from the transcript reads.
namespace RelatedRecordingsSearch {

using SpeakerMap = std::map<std::string, std::vector<std::string>>;

// Recording id → the other speakers marked at the top of its transcript. Reads at most the
// first 4096 bytes of each file (invalid UTF-8 replaced); a file that cannot be opened adds
// nothing, and neither does one without a speakers line. Runs on any thread.
SpeakerMap readSpeakers(const std::vector<std::pair<std::string, std::optional<std::filesystem::path>>>& files);

// The candidates: the own recordings that are not being written, then the teammates' entries
// that are not this computer's (`isOwn`: under whichever name they were shared).
std::vector<RelatedRecordings::Candidate> candidates(const std::vector<RecordingInfo>& recordings,
                                                     const SpeakerMap& speakers, const std::vector<SharedEntry>& shared,
                                                     const std::function<bool(const SharedEntry&)>& isOwn);

// The group for the open recording, up to five; none when it is not a candidate.
std::optional<RelatedRecordings::Section> section(const OpenRecording& opened,
                                                  const std::vector<RelatedRecordings::Candidate>& all);

// A change detection over everything the search reads.
std::size_t refreshKey(const OpenRecording& opened, const std::vector<RecordingInfo>& recordings,
                       const std::vector<SharedEntry>& shared);

// The second line of a row: who · what · length, or the meeting's people label · length.
std::string rowDetail(const RelatedRecordings::Candidate& candidate);
// "45 s", "60 s", "1 min", "3 min".
std::string lengthText(double seconds);
// The time of day for a date of today (in the local zone), else weekday, day and month
// without full stops, in `locale`.
std::string rowDateText(Date date, Date now, const std::string& locale);

// One section's search: started afresh whenever the key of its inputs changes; a search that
// ends after its key went stale stores nothing.
class Search {
public:
    Search(RecordingsModel& model, TeamSync& team, OpenRecording opened, MainQueue& mainQueue);
    ~Search();
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // Starts a search when the inputs changed since the last one.
    void refreshIfNeeded();
    const std::optional<RelatedRecordings::Section>& result() const { return m_result; }
    bool searching() const { return m_running.has_value(); }

    Signal<> changed;

private:
    RecordingsModel& m_model;
    TeamSync& m_team;
    OpenRecording m_opened;
    MainQueue& m_mainQueue;
    std::optional<std::size_t> m_key;
    std::optional<std::size_t> m_running;
    std::optional<RelatedRecordings::Section> m_result;
    Connection m_modelChanged;
    Connection m_teamChanged;
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
    // Reads the speakers off the main thread; going, it waits for a read that still runs, so
    // no read outlives the search and the queue it answers on.
    SerialQueue m_reader{"tovrin.related-speakers"};
};

} // namespace RelatedRecordingsSearch

} // namespace tovrin
