#include "OrvelCore/Recording/RecentRecordings.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"

namespace tovrin {
namespace {

std::vector<SummaryDocument::Item> taskItems(std::string_view summary) {
    std::vector<SummaryDocument::Item> items;
    for (auto& [item, kind] : SummaryDocument::taskSections(SummaryDocument::parse(summary).sections))
        items.push_back(std::move(item));
    return items;
}

} // namespace

MenuBarState::Recent::Status RecentRecordings::status(const RecordingInfo& record, bool isCurrent,
                                                      const std::optional<std::string>& summary) {
    using Stage = RecordingInfo::Stage;
    using Recent = MenuBarState::Recent;
    if (record.transcript == Stage::failed) return Recent::Failed{false};
    if (record.summary == Stage::failed) return Recent::Failed{true};
    if (record.transcript == Stage::running || (isCurrent && record.transcript != Stage::done))
        return Recent::Transcribing{};
    if (record.summary == Stage::running || (isCurrent && record.summary != Stage::done)) return Recent::Summarizing{};
    if (record.transcript == Stage::pending) return Recent::Waiting{};
    if (record.transcript == Stage::done && record.summary == Stage::pending) return Recent::Waiting{};
    if (!summary) return Recent::Ready{0};
    int open = 0;
    for (const auto& task : taskItems(*summary)) {
        const bool done =
            std::find(record.doneChanges.begin(), record.doneChanges.end(), task.text) != record.doneChanges.end();
        if (!done) ++open;
    }
    return Recent::Ready{open};
}

std::optional<std::string> RecentRecordings::tasksText(const std::string& title, std::string_view summary) {
    const auto items = taskItems(summary);
    if (items.empty()) return std::nullopt;
    std::string text = title + "\n";
    int number = 0;
    for (const auto& item : items) {
        text += "\n" + std::to_string(++number) + ". " + item.text;
        if (item.time) text += " [" + clockText(*item.time) + "]";
    }
    return text;
}

} // namespace tovrin

namespace tovrin {
bool RecentRecordings::hasTasks(std::string_view summary) {
    return !taskItems(summary).empty();
}
} // namespace tovrin
