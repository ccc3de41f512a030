#include "OrvelCore/Recordings/RecordingsHome/HistoryItem.hpp"

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>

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

std::vector<HistoryDayPlaces> dayPlaces(const std::vector<HistoryItem>& items) {
    // A list holds many items of each day, and working out where a day starts (mktime) costs
    // several times more than reading a date's fields: it is done once for each calendar date.
    // Reading the fields is done once for each run of items in one plain day, too: a day of
    // 24 hours that starts at midnight has no change of the clocks in it, so every moment from
    // its start to the next day's is in it.
    struct Day {
        Date start{};
        std::optional<Date> end; // known for a plain day
    };
    std::map<std::pair<int, int>, Day> known; // by year and day of the year
    const Day* last = nullptr;
    std::vector<Date> dayOf(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Date date = items[i].date;
        if (!last || !last->end || date < last->start || date >= *last->end) {
            const std::tm local = localFields(date);
            auto found = known.find({local.tm_year, local.tm_yday});
            if (found == known.end()) {
                Day day{startOfDay(local), std::nullopt};
                std::tm next = local;
                ++next.tm_mday;
                const Date nextStart = startOfDay(next);
                const std::tm first = localFields(day.start);
                if (nextStart - day.start == std::chrono::hours(24) && first.tm_hour == 0 && first.tm_min == 0 &&
                    first.tm_sec == 0 && first.tm_yday == local.tm_yday && first.tm_year == local.tm_year)
                    day.end = nextStart;
                found = known.emplace(std::pair{local.tm_year, local.tm_yday}, day).first;
            }
            last = &found->second;
        }
        dayOf[i] = last->start;
    }
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The newest day first, in a day the newest item first, items of equal date as given.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (dayOf[a] != dayOf[b]) return dayOf[a] > dayOf[b];
        return items[a].date > items[b].date;
    });
    std::vector<HistoryDayPlaces> days;
    for (const std::size_t i : order) {
        if (days.empty() || days.back().day != dayOf[i]) days.push_back({dayOf[i], {}});
        days.back().items.push_back(i);
    }
    return days;
}

std::vector<HistoryDay> groupedByDay(const std::vector<HistoryItem>& items) {
    std::vector<HistoryDay> grouped;
    for (const auto& day : dayPlaces(items)) {
        HistoryDay& copied = grouped.emplace_back(HistoryDay{day.day, {}});
        copied.items.reserve(day.items.size());
        for (const std::size_t i : day.items) copied.items.push_back(items[i]);
    }
    return grouped;
}

} // namespace tovrin
