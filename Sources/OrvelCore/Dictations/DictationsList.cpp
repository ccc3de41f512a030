#include "OrvelCore/Dictations/DictationsList.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <unicode/calendar.h>

#include "OrvelCore/Dictation/SaveReason.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

std::vector<DictationHistory::Entry> filteredDictations(const std::vector<DictationHistory::Entry>& dictations,
                                                        std::string_view search) {
    const std::string query = Unicode::lowercased(trimmedSpacesAndTabs(search));
    if (query.empty()) return dictations;
    std::vector<DictationHistory::Entry> matching;
    for (const auto& entry : dictations) {
        // A password field's words are never shown, so they cannot be found either.
        const bool textMatches = Unicode::lowercased(shownDictationText(entry)).find(query) != std::string::npos;
        const bool appMatches = entry.app && Unicode::lowercased(*entry.app).find(query) != std::string::npos;
        if (textMatches || appMatches) matching.push_back(entry);
    }
    return matching;
}

namespace {

// The start of the day of `date` by `calendar`, in the zone the calendar was made with.
Date startOfDay(icu::Calendar* calendar, Date date) {
    UErrorCode status = U_ZERO_ERROR;
    if (!calendar) return std::chrono::floor<std::chrono::days>(date);
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(date).time_since_epoch().count();
    calendar->setTime(static_cast<UDate>(milliseconds), status);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate midnight = calendar->getTime(status);
    if (U_FAILURE(status)) return std::chrono::floor<std::chrono::days>(date);
    return Date(std::chrono::milliseconds(static_cast<std::int64_t>(midnight)));
}

// A calendar of the current zone, the same as the date formatters of the headers use, so a
// day and its header agree.
std::unique_ptr<icu::Calendar> localCalendar() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(status));
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

} // namespace

Date startOfLocalDay(Date date) { return startOfDay(localCalendar().get(), date); }

std::vector<DictationDay> dictationDays(const std::vector<DictationHistory::Entry>& entries) {
    std::map<Date, std::vector<std::size_t>, std::greater<>> byDay;
    const auto calendar = localCalendar();
    // The calendar is asked once a day, not once an entry: the day last found runs from its
    // start to the start of the day 26 hours on (a day lasts 23 to 25 hours).
    std::optional<std::pair<Date, Date>> lastDay;
    std::vector<std::size_t>* lastEntries = nullptr;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const Date date = entries[index].date;
        if (!lastDay || date < lastDay->first || date >= lastDay->second) {
            const Date start = startOfDay(calendar.get(), date);
            lastDay = {start, startOfDay(calendar.get(), start + std::chrono::hours(26))};
            lastEntries = &byDay[start];
        }
        lastEntries->push_back(index);
    }
    std::vector<DictationDay> days;
    days.reserve(byDay.size());
    for (auto& [day, dayEntries] : byDay) {
        std::stable_sort(dayEntries.begin(), dayEntries.end(),
                         [&](std::size_t left, std::size_t right) { return entries[left].date > entries[right].date; });
        days.push_back({day, std::move(dayEntries)});
    }
    return days;
}

DictationsEmptyState dictationsEmptyState(std::string_view search, HistoryRetention history,
                                          const DictationTrigger& trigger) {
    if (!search.empty()) return {localizedFormat("No results for “%@”", {search}), std::nullopt};
    std::string message = history == HistoryRetention::off ? localized("History is off in Settings › Dictation")
                                                           : localized("No dictations yet");
    return {std::move(message), localizedFormat("Hold %@ to dictate into any app", {trigger.displayName()})};
}

std::string shownDictationText(const DictationHistory::Entry& entry) {
    if (entry.reason == SaveReason::secureField) return label(SaveReason::secureField);
    // A dictation whose focus could not be read keeps no words, which the row says.
    if (entry.text.empty()) return localized("Words not kept");
    return entry.text;
}

} // namespace tovrin
