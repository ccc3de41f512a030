#include "OrvelCore/Capture/RecordingSourceChoices.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

// A display's name as the picker shows it: the X server calls a monitor it knows nothing
// about "screen", which is no name a person gave it.
std::string displayTitle(const DisplayInfo& display, int number) {
    if (display.name.empty() || display.name == "screen") return localizedFormat("Display %d", {std::to_string(number)});
    return display.name;
}

} // namespace

std::vector<SourceChoice> recordingSourceChoices(const ShareableContent& content, bool windowsOnly,
                                                 std::optional<int> ownProcess) {
    std::vector<SourceChoice> choices;
    if (!windowsOnly) {
        int number = 0;
        for (const DisplayInfo& display : content.displays) {
            ++number;
            SourceChoice choice;
            choice.kind = SourceChoice::Kind::display;
            choice.title = displayTitle(display, number);
            choice.filter.style = CaptureFilter::Style::display;
            choice.filter.display = display;
            choice.filter.picked = true;
            choices.push_back(std::move(choice));
        }
    }
    for (auto window = content.windows.rbegin(); window != content.windows.rend(); ++window) {
        if (!window->onScreen || window->layer != 0 || window->frame.area() <= 0) continue;
        if (ownProcess && window->application.processID == ownProcess) continue;
        SourceChoice choice;
        choice.kind = SourceChoice::Kind::window;
        choice.title = window->title.empty() ? localized("Untitled window") : window->title;
        choice.subtitle = window->application.name;
        choice.filter.style = CaptureFilter::Style::window;
        choice.filter.includedWindows = {*window};
        choice.filter.picked = true;
        choices.push_back(std::move(choice));
    }
    return choices;
}

std::vector<SourcePickerLine> sourcePickerLines(const std::vector<SourceChoice>& choices) {
    std::vector<SourcePickerLine> lines;
    std::optional<SourceChoice::Kind> section;
    for (std::size_t index = 0; index < choices.size(); ++index) {
        const SourceChoice& choice = choices[index];
        if (section != choice.kind) {
            lines.push_back(
                {localized(choice.kind == SourceChoice::Kind::display ? "Displays" : "Windows"), std::nullopt});
            section = choice.kind;
        }
        lines.push_back({choice.subtitle.empty() ? choice.title : choice.title + " — " + choice.subtitle, index});
    }
    if (choices.empty()) lines.push_back({localized("No windows to record"), std::nullopt});
    return lines;
}

} // namespace tovrin
