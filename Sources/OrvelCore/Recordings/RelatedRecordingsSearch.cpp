#include "OrvelCore/Recordings/RelatedRecordingsSearch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <thread>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/DetailFacts.hpp"

namespace tovrin::RelatedRecordingsSearch {

namespace {

constexpr std::size_t speakerBytes = 4096;
constexpr int sectionLimit = 5;

// UTF-8 with every invalid or cut sequence replaced by U+FFFD.
std::string decodedReplacingInvalid(std::string_view bytes) {
    std::string text;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::size_t length = Unicode::sequenceLength(bytes, offset);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            ++offset;
        } else {
            text.append(bytes.substr(offset, length));
            offset += length;
        }
    }
    return text;
}

template <class Value>
void mix(std::size_t& seed, const Value& value) {
    seed ^= std::hash<Value>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void mixOptional(std::size_t& seed, const std::optional<std::string>& value) {
    mix(seed, value.has_value());
    if (value) mix(seed, *value);
}

std::string formatted(Date date, const icu::Locale& locale, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    format.format(
        static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count()),
        text);
    return Unicode::fromICU(text);
}

bool sameLocalDay(Date a, Date b) {
    const std::time_t ta = std::chrono::system_clock::to_time_t(a);
    const std::time_t tb = std::chrono::system_clock::to_time_t(b);
    std::tm da{};
    std::tm db{};
    localtime_r(&ta, &da);
    localtime_r(&tb, &db);
    return da.tm_year == db.tm_year && da.tm_yday == db.tm_yday;
}

} // namespace

SpeakerMap readSpeakers(const std::vector<std::pair<std::string, std::optional<std::filesystem::path>>>& files) {
    SpeakerMap speakers;
    for (const auto& [id, file] : files) {
        if (!file) continue;
        const int descriptor = ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) continue;
        std::string bytes(speakerBytes, '\0');
        std::size_t filled = 0;
        bool failed = false;
        while (filled < speakerBytes) {
            const ssize_t got = ::read(descriptor, bytes.data() + filled, speakerBytes - filled);
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        ::close(descriptor);
        bytes.resize(failed ? 0 : filled);
        if (const auto marked = SpeakerLabels::markedSpeakers(decodedReplacingInvalid(bytes)))
            speakers[id] = marked->others;
    }
    return speakers;
}

std::vector<RelatedRecordings::Candidate> candidates(const std::vector<RecordingInfo>& recordings,
                                                     const SpeakerMap& speakers, const std::vector<SharedEntry>& shared,
                                                     const std::function<bool(const SharedEntry&)>& isOwn) {
    std::vector<RelatedRecordings::Candidate> all;
    for (const auto& recording : recordings) {
        if (!(recording.duration > 0)) continue;
        const auto found = speakers.find(recording.id);
        all.push_back(RelatedRecordings::Candidate::ofRecording(
            recording, found == speakers.end() ? std::vector<std::string>{} : found->second));
    }
    for (const auto& entry : shared) {
        if (isOwn(entry)) continue;
        all.push_back(RelatedRecordings::Candidate::ofEntry(entry));
    }
    return all;
}

std::optional<RelatedRecordings::Section> section(const OpenRecording& opened,
                                                  const std::vector<RelatedRecordings::Candidate>& all) {
    const auto target =
        std::find_if(all.begin(), all.end(), [&](const RelatedRecordings::Candidate& c) { return c.id == opened; });
    if (target == all.end()) return std::nullopt;
    return RelatedRecordings::section(*target, all, sectionLimit);
}

std::size_t refreshKey(const OpenRecording& opened, const std::vector<RecordingInfo>& recordings,
                       const std::vector<SharedEntry>& shared) {
    std::size_t seed = 0;
    mix(seed, opened.team);
    mix(seed, opened.id);
    for (const auto& r : recordings) {
        mix(seed, r.id);
        mix(seed, r.displayTitle());
        mix(seed, r.duration);
        mixOptional(seed, r.source);
        mixOptional(seed, r.sourceBundleID);
        mixOptional(seed, r.meeting);
        mix(seed, std::string(rawValue(r.transcript)));
        mix(seed, r.meetingIdentity.has_value());
        if (r.meetingIdentity) mix(seed, r.meetingIdentity->dump());
    }
    for (const auto& e : shared) {
        mix(seed, e.id());
        mix(seed, e.title);
        mix(seed, e.duration);
        mixOptional(seed, e.sourceBundleID);
    }
    return seed;
}

std::string lengthText(double seconds) {
    return tovrin::lengthText(seconds);
}

std::string rowDetail(const RelatedRecordings::Candidate& candidate) {
    const std::string length = lengthText(candidate.duration);
    if (candidate.identity) {
        if (const auto label = candidate.identity->label(candidate.title)) return *label + " · " + length;
    }
    const std::string who =
        candidate.people.empty() ? candidate.owner : RelatedRecordings::peopleLabel(candidate.people);
    std::string what;
    if (candidate.kind == RelatedRecordings::Kind::voiceNote)
        what = localized("Voice note");
    else if (candidate.source)
        what = *candidate.source;
    else
        what = localized(candidate.audio ? "Audio only" : "Full screen");
    return who + " · " + what + " · " + length;
}

std::string rowDateText(Date date, Date now, const std::string& locale) {
    const icu::Locale icuLocale(locale.c_str());
    if (sameLocalDay(date, now)) return formatted(date, icuLocale, "jmm");
    return Unicode::replacingAll(formatted(date, icuLocale, "EEEdMMM"), ".", "");
}

// Search -----------------------------------------------------------------------------------

Search::Search(RecordingsModel& model, TeamSync& team, OpenRecording opened, MainQueue& mainQueue)
    : m_model(model)
    , m_team(team)
    , m_opened(std::move(opened))
    , m_mainQueue(mainQueue) {
    m_modelChanged = m_model.changed.connect([this] { refreshIfNeeded(); });
    if (auto* signal = m_team.sharedChanged()) m_teamChanged = signal->connect([this] { refreshIfNeeded(); });
}

Search::~Search() {
    m_life.reset();
}

void Search::refreshIfNeeded() {
    const std::size_t key = refreshKey(m_opened, m_model.recordings, m_team.shared());
    if (m_key == key) return;
    m_key = key;
    m_running = key;
    std::vector<std::pair<std::string, std::optional<std::filesystem::path>>> files;
    for (const auto& recording : m_model.recordings) {
        if (!(recording.duration > 0)) continue;
        std::optional<std::filesystem::path> file;
        // The words of a password field are matched against nothing.
        if (recording.transcript == RecordingInfo::Stage::done && !recording.secureField) {
            try {
                file = m_model.library.file(recording.id, "transcript.md");
            } catch (const std::exception&) {
                file.reset();
            }
        }
        files.emplace_back(recording.id, std::move(file));
    }
    m_reader.post([this, life = std::weak_ptr<bool>(m_life), files = std::move(files), key, &queue = m_mainQueue] {
        auto speakers = readSpeakers(files);
        queue.post([this, life, key, speakers = std::move(speakers)] {
            if (life.expired() || m_running != key) return; // a newer search took over
            m_running.reset();
            m_result = section(m_opened, candidates(m_model.recordings, speakers, m_team.shared(),
                                                    [this](const SharedEntry& entry) { return m_team.isOwn(entry); }));
            changed.emit();
        });
    });
}

} // namespace tovrin::RelatedRecordingsSearch
