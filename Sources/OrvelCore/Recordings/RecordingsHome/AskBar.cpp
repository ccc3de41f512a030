#include "OrvelCore/Recordings/RecordingsHome/AskBar.hpp"

#include <algorithm>
#include <cmath>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {

AskBar::AskBar(Options options, MainQueue& mainQueue, std::function<bool()> isAnswering,
               std::function<void(const std::string&)> submit)
    : m_options(std::move(options))
    , m_mainQueue(mainQueue)
    , m_isAnswering(std::move(isAnswering))
    , m_submit(std::move(submit)) {}

AskBar::~AskBar() {
    for (const auto wait : m_waits) m_mainQueue.cancel(wait);
}

void AskBar::setText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    changed.emit();
}

std::string AskBar::placeholderText() const { return localized(m_options.placeholder); }

double AskBar::placeholderWidth(double measuredPlaceholder) { return std::ceil(measuredPlaceholder) + placeholderSlack; }

bool AskBar::answering() const { return m_isAnswering && m_isAnswering(); }

void AskBar::submitText() {
    if (answering()) return;
    const std::string question = trimmed(m_text);
    if (question.empty()) return;
    m_text.clear();
    changed.emit();
    if (m_submit) m_submit(question);
}

void AskBar::askSuggestion() {
    if (!m_options.suggestion || answering()) return;
    if (m_submit) m_submit(localized(*m_options.suggestion));
}

std::optional<std::string> AskBar::suggestionChipText() const {
    if (!m_options.suggestion) return std::nullopt;
    return localized(m_options.suggestionLabel ? *m_options.suggestionLabel : *m_options.suggestion);
}

std::optional<std::string> AskBar::suggestionHelp() const {
    if (!m_options.suggestion) return std::nullopt;
    return localized(*m_options.suggestion);
}

void AskBar::runAction() {
    if (!m_options.action) return;
    if (m_options.action->perform) m_options.action->perform();
    m_acted = true;
    changed.emit();
    const auto wait = std::make_shared<MainQueue::TimerID>();
    *wait = m_mainQueue.after(doneLook, [this, wait] {
        std::erase(m_waits, *wait);
        if (!m_acted) return;
        m_acted = false;
        changed.emit();
    });
    m_waits.push_back(*wait);
}

std::string AskBar::actionSymbol() const {
    if (!m_options.action) return {};
    return m_acted ? "checkmark" : m_options.action->systemImage;
}

std::string AskBar::actionText() const {
    if (!m_options.action) return {};
    return localized(m_acted ? m_options.action->done : m_options.action->title);
}

std::string AskBar::actionHelp() const {
    if (!m_options.action) return {};
    return localized(m_options.action->help ? *m_options.action->help : m_options.action->title);
}

bool AskBar::focusRequest(int counter) {
    const bool changedValue = m_focusMark && *m_focusMark != counter;
    m_focusMark = counter;
    return changedValue;
}

AskBar::Trailing AskBar::trailing(double room, const ChipWidths& widths) const {
    if (!m_text.empty()) return Trailing::send;
    const bool hasSuggestion = m_options.suggestion && widths.suggestion;
    const bool hasAction = m_options.action && widths.action;
    // 1. Both chips side by side (each only when present).
    double both = 0;
    if (hasSuggestion) both += *widths.suggestion;
    if (hasAction) both += *widths.action;
    if (hasSuggestion && hasAction) both += chipSpacing;
    if (!hasSuggestion && !hasAction) return Trailing::nothing;
    if (both <= room) {
        if (hasSuggestion && hasAction) return Trailing::suggestionAndAction;
        return hasAction ? Trailing::action : Trailing::suggestion;
    }
    // 2. The full action chip, else the suggestion chip.
    if (hasAction) {
        if (*widths.action <= room) return Trailing::action;
    } else if (*widths.suggestion <= room) {
        return Trailing::suggestion;
    }
    // 3. The action's symbol alone.
    if (hasAction && widths.compactAction && *widths.compactAction <= room) return Trailing::compactAction;
    return Trailing::nothing;
}

double AskBar::chipRoom(double barWidth, double fieldMinimum) {
    return std::max(0.0, barWidth - leadingPadding - trailingPadding - spacing - fieldMinimum);
}

AskBar::Outline AskBar::outline(bool focused) {
    if (focused) return {Theme::secondaryInk, 1.5};
    return {Theme::hairline, 1};
}

AskBarDock AskBarDock::home() {
    AskBarDock dock;
    dock.suggestion = "Sum up the week";
    return dock;
}

AskBarDock AskBarDock::mine() {
    AskBarDock dock;
    dock.suggestion = "List what\u2019s undecided";
    dock.includeTeam = false;
    return dock;
}

AskBarDock AskBarDock::team() {
    AskBarDock dock;
    dock.suggestion = "What did the team ask for?";
    return dock;
}

AskBar::Options AskBarDock::barOptions() const { return {suggestion, suggestionLabel, placeholder, width, action}; }

void AskBarDock::ask(const std::function<void()>& showAskPlace, const AskQuestion& askModel,
                     const std::string& question) const {
    // The window is on the Ask place before the model appends the new turn.
    if (showAskPlace) showAskPlace();
    if (askModel) askModel(question, scope, includeTeam);
}

} // namespace tovrin
