#include "OrvelCore/Recordings/RecordingDetailView/TaskRow.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

TaskRow::Leading TaskRow::leading() const {
    if (picking()) return Leading::pickBox;
    if (toggle) return Leading::doneCheck;
    return Leading::blank;
}

std::optional<DynamicColor> TaskRow::fill(bool popoverOpen) const {
    if (selected) return Theme::selectedFill;
    if (highlighted || popoverOpen) return Theme::hoverFill;
    return std::nullopt;
}

bool TaskRow::clickPicks(bool controlHeld) const {
    if (!select) return false;
    return selecting || controlHeld;
}

std::optional<std::string> TaskRow::accessibleAction() const {
    if (!picking()) return std::nullopt;
    return localized(selected ? "Deselect" : "Select");
}

bool TaskRow::perform(const std::string& action) const {
    if (accessibleAction() != action) return false;
    select();
    return true;
}

std::string TaskRow::evidenceButtonName(const std::string& task) {
    return localizedFormat("Show the task’s evidence: %@", {task});
}

std::string TaskRow::sendButtonName(const std::string& task) {
    return localizedFormat("Send this task: %@", {task});
}

} // namespace tovrin
