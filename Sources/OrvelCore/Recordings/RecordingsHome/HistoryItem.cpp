#include "OrvelCore/Recordings/RecordingsHome/HistoryItem.hpp"

#include <algorithm>
#include <ctime>
#include <map>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

using Stage = RecordingInfo::Stage;

std::tm localFields(Date date) {
    const std::time_t moment = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

// The start of the local day whose calendar fields `local` holds.
Date startOfDay(std::tm local) {
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

} // namespace

HistoryItem::HistoryItem(const RecordingInfo& info, std::optional<bool> sharedWithTeam)
    : id(OpenRecording::mine(info.id))
    , title(info.displayTitle())
    , date(info.createdAt)
    , duration(info.duration)
    , owner(localized("Me"))
    , source(info.source)
    , bundleID(info.sourceBundleID)
    , isAudio(info.kind == RecordingInfo::Kind::audio)
    , isVoiceNote(info.kind == RecordingInfo::Kind::voiceNote)
    , shared(sharedWithTeam.value_or(info.shared))
    , mine(true)
    , meetingIdentity(MeetingIdentity::stored(info.meetingIdentity)) {
    if (info.transcript == Stage::running) {
        status = localized("Transcribing");
        processing = true;
    } else {
        if (info.summary == Stage::running) {
            status = localized("Writing the summary");
            processing = true;
        } else if (info.transcript != Stage::pending && info.summary != Stage::pending) {
            if (info.transcript == Stage::failed || info.summary == Stage::failed) {
                status = localized("Couldn\u2019t process");
                statusIsError = true;
            }
        } else if (info.hasMicrophone) {
            status = localized("Queued");
        }
        // A recording without a microphone track says so, whatever else was found.
        if (!info.hasMicrophone) status = localized("No audio");
    }
    if (isVoiceNote) {
        status.reset();
        source.reset();
    }
}

HistoryItem::HistoryItem(const SharedEntry& entry)
    : id(OpenRecording::ofTeam(entry.memberSlug + "/" + entry.recordingID))
    , title(entry.title)
    , date(entry.createdAt)
    , duration(entry.duration)
    , owner(entry.member)
    , source(entry.source)
    , bundleID(entry.sourceBundleID)
    , isAudio(entry.kind == RecordingInfo::Kind::audio)
    , shared(true) {}

std::string HistoryItem::kindText() const {
    if (isVoiceNote) return localized("Voice note");
    if (source) return *source;
    if (isAudio) return localized("Audio only");
    return localized("Full screen");
}

std::optional<std::string> HistoryItem::meetingLabel() const {
    if (!meetingIdentity) return std::nullopt;
    return meetingIdentity->label(title);
}

std::string HistoryItem::subtitle() const {
    if (const auto label = meetingLabel()) return *label + historySeparator + clockText(duration);
    return owner + historySeparator + kindText() + historySeparator + clockText(duration);
}

Date localStartOfDay(Date date) {
    return startOfDay(localFields(date));
}

std::vector<HistoryDay> groupedByDay(const std::vector<HistoryItem>& items) {
    std::map<Date, std::vector<HistoryItem>, std::greater<>> days;
    // A list holds many items of each day, and working out where a day starts (mktime) costs
    // several times more than reading a date's fields: it is done once for each calendar date.
    std::map<std::pair<int, int>, Date> starts; // by year and day of the year
    for (const auto& item : items) {
        const std::tm local = localFields(item.date);
        auto start = starts.find({local.tm_year, local.tm_yday});
        if (start == starts.end())
            start = starts.emplace(std::pair{local.tm_year, local.tm_yday}, startOfDay(local)).first;
        days[start->second].push_back(item);
    }
    std::vector<HistoryDay> grouped;
    grouped.reserve(days.size());
    for (auto& [day, dayItems] : days) {
        std::stable_sort(dayItems.begin(), dayItems.end(),
                         [](const HistoryItem& a, const HistoryItem& b) { return a.date > b.date; });
        grouped.push_back({day, std::move(dayItems)});
    }
    return grouped;
}

} // namespace tovrin
