#include "OrvelCore/SettingsFile/HistoryRetention.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

std::optional<std::chrono::seconds> window(HistoryRetention retention) {
    using std::chrono::seconds;
    switch (retention) {
    case HistoryRetention::off: return seconds(0);
    case HistoryRetention::day: return seconds(86400);
    case HistoryRetention::week: return seconds(604800);
    case HistoryRetention::month: return seconds(2592000);
    case HistoryRetention::forever: return std::nullopt;
    }
    return std::nullopt;
}

std::string label(HistoryRetention retention) {
    switch (retention) {
    case HistoryRetention::off: return localized("Don't keep");
    case HistoryRetention::day: return localized("24 hours");
    case HistoryRetention::week: return localized("7 days");
    case HistoryRetention::month: return localized("30 days");
    case HistoryRetention::forever: return localized("Forever");
    }
    return {};
}

} // namespace tovrin
