#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"
#include "OrvelCore/SettingsFile/HistoryRetention.hpp"

namespace tovrin {

// What the "My dictations" page shows: the history entries that match the window's search,
// grouped by local day, or, when none is left, the reason the page is empty.

// The entries whose text or application contains the search, trimmed of spaces and tabs and
// lower-cased (ICU root rules; accents are not folded); all of them for an empty query.
std::vector<DictationHistory::Entry> filteredDictations(const std::vector<DictationHistory::Entry>& dictations,
                                                        std::string_view search);

struct DictationDay {
    Date day; // local midnight
    std::vector<std::size_t> entries; // places in the grouped list, newest first
    bool operator==(const DictationDay&) const = default;
};

// The entries by the local day they were made, newest day first, newest entry first within
// a day; entries of equal dates keep their order. A day names its entries by their places in
// `entries`, so grouping copies none of them.
std::vector<DictationDay> dictationDays(const std::vector<DictationHistory::Entry>& entries);

// The start of the local day holding `date`.
Date startOfLocalDay(Date date);

struct DictationsEmptyState {
    std::string message;
    std::optional<std::string> hint; // only without a search
    bool operator==(const DictationsEmptyState&) const = default;
};

// "No results for “…”" while a search is typed (even one of spaces), else why the history
// is empty, with the hint naming the dictation trigger.
DictationsEmptyState dictationsEmptyState(std::string_view search, HistoryRetention history,
                                          const DictationTrigger& trigger);

// The text a list shows for an entry: a dictation from a password field is never drawn.
std::string shownDictationText(const DictationHistory::Entry& entry);

} // namespace tovrin
