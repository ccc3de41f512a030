#pragma once

#include <functional>
#include <optional>
#include <string>

#include "OrvelCore/Recordings/RecordingDetailView/TaskCaption.hpp"
#include "OrvelCore/Theme/Theme.hpp"

namespace tovrin {

// One task of a task card beside the notes: the done box (or, while tasks are picked, the pick
// box), the task's words, and a caption line with its time, owner, due date and where it was
// sent. What a click does and what a screen reader hears follow from the row's state; the row
// never changes that state itself, its owner rebuilds it.
struct TaskRow {
    std::string text;
    std::optional<double> time;
    bool done = false;
    std::optional<std::string> owner;
    std::optional<std::string> due;
    std::optional<std::string> sent; // where it was sent, as a label
    bool highlighted = false;        // the task is the moment in focus
    bool selected = false;
    bool selecting = false;
    std::function<void()> toggle; // marks it done; none when the notes cannot be changed
    std::function<void()> select; // picks it; none when picking is not offered
    std::function<void(double seconds)> seek;

    static constexpr double spacing = 8;
    static constexpr double verticalPadding = 7;
    static constexpr double columnSpacing = 3;
    // Room on the trailing side for the hand-off button.
    static constexpr double trailingPadding = 22;
    // The box's centre sits this far above the text's first baseline.
    static constexpr double leadingBaselineRise = 4;
    static constexpr double leadingSide = 16;
    static constexpr double lineSpacing = 3;
    static constexpr double captionSpacing = 10;
    // The fill reaches this far beyond the row on the left and the right.
    static constexpr double overhang = 6;
    static constexpr double radius = 7;
    static constexpr FontStyle textFont{13, FontStyle::Weight::regular, FontStyle::Design::standard};
    static constexpr FontStyle captionFont{12, FontStyle::Weight::regular, FontStyle::Design::standard};
    static constexpr DynamicColor captionColor = Theme::secondaryInk;

    enum class Leading { pickBox, doneCheck, blank };
    Leading leading() const;
    // Tasks are being picked and this one can be: the whole row is one control.
    bool picking() const { return selecting && static_cast<bool>(select); }
    std::optional<TaskCaption> caption() const { return TaskCaption::of(owner, due, sent); }
    // No time and nothing to say: no caption line at all.
    bool showsCaptionLine() const { return time.has_value() || caption().has_value(); }
    bool struckThrough() const { return done; }
    DynamicColor textColor() const { return done ? Theme::secondaryInk : Theme::ink; }
    bool textSelectable() const { return !picking(); }
    // The hand-off button belongs to the row only outside picking.
    bool offersHandoff() const { return !picking(); }
    // Picked wins over the focus and an open popover.
    std::optional<DynamicColor> fill(bool popoverOpen) const;
    // Whether a left click picks: any click while picking, a Ctrl+click otherwise.
    bool clickPicks(bool controlHeld) const;
    // The named action a screen reader offers while picking: "Select", or "Deselect" once picked.
    std::optional<std::string> accessibleAction() const;
    // Runs a named action; false when the row offers none by that name.
    bool perform(const std::string& action) const;

    // What a screen reader calls the buttons beside a task, here and in the home's task list:
    // each carries the task's words, so that a page of tasks is not a list of buttons all
    // called alike.
    static std::string evidenceButtonName(const std::string& task);
    static std::string sendButtonName(const std::string& task);
};

} // namespace tovrin
