#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Theme/Theme.hpp"

namespace tovrin {

// The optional second chip of the Ask bar: an action of the page it sits on. The texts are
// English keys, localised when shown.
struct AskBarAction {
    std::string title;
    std::string done; // shown for a moment after a click
    std::string systemImage;
    std::optional<std::string> help; // the title serves when absent
    std::function<void()> perform;
};

// The question field that floats at the foot of the home screen, the spaces and a recording.
// It holds the field's text, the done look of its action chip and the focus requests, and
// chooses which chips fit beside the field; the widget measures and draws. Main thread only.
class AskBar {
public:
    struct Options {
        std::optional<std::string> suggestion;      // a key, localised when shown and asked
        std::optional<std::string> suggestionLabel; // shorter chip text for the suggestion
        std::string placeholder;                    // a key
        double width = 720;                         // the capsule's widest
        std::optional<AskBarAction> action;
    };

    static constexpr double height = 48;
    static constexpr double leadingPadding = 20;
    static constexpr double trailingPadding = 9;
    static constexpr double spacing = 8;
    static constexpr double chipHeight = 30;
    static constexpr double chipPadding = 10;
    static constexpr double chipSpacing = 6;
    static constexpr double chipMinimumWidth = 30;
    static constexpr double sendSide = 30;
    static constexpr double placeholderSlack = 8;
    static constexpr std::chrono::milliseconds doneLook{1600};
    static constexpr FontStyle fieldFont{14, FontStyle::Weight::regular, FontStyle::Design::standard};
    static constexpr FontStyle chipFont{12, FontStyle::Weight::medium, FontStyle::Design::standard};
    static constexpr FontStyle chipSymbolFont{10, FontStyle::Weight::semibold, FontStyle::Design::standard};

    // `isAnswering` reads the Ask model; `submit` gets a trimmed, non-empty question.
    AskBar(Options options, MainQueue& mainQueue, std::function<bool()> isAnswering,
           std::function<void(const std::string& question)> submit);
    ~AskBar();
    AskBar(const AskBar&) = delete;
    AskBar& operator=(const AskBar&) = delete;

    const Options& options() const { return m_options; }

    // The field's content, as typed.
    const std::string& text() const { return m_text; }
    void setText(std::string text);
    bool showsPlaceholder() const { return m_text.empty(); }
    std::string placeholderText() const;
    // The least width of the field: the placeholder's width, rounded up, plus 8.
    static double placeholderWidth(double measuredPlaceholder);

    // Return and the send button: asks the trimmed text and empties the field. An empty or blank
    // question is not sent and the text stays; nor is anything sent while an answer is being
    // written, so the question typed meanwhile is kept rather than dropped.
    void submitText();
    bool answering() const;
    bool sendEnabled() const { return !answering(); }
    bool suggestionEnabled() const { return !answering(); }

    // A click on the suggestion chip asks the localised suggestion; the field is left alone.
    void askSuggestion();
    std::optional<std::string> suggestionChipText() const;
    std::optional<std::string> suggestionHelp() const;

    // A click on the action chip: performs the action and shows the done look for 1.6 s. A
    // second click performs it again; the first wait to end turns the look off.
    void runAction();
    bool acted() const { return m_acted; }
    std::string actionSymbol() const;
    std::string actionText() const;
    std::string actionHelp() const;

    // A focus request counter: the first value seen only sets the mark; each change after it
    // asks the field to take keyboard focus. Returns whether to focus.
    bool focusRequest(int counter);

    // What stands beside the field.
    enum class Trailing { send, suggestionAndAction, action, suggestion, compactAction, nothing };
    // The ideal widths of the chips as the widget measures them; absent chips are absent.
    struct ChipWidths {
        std::optional<double> suggestion;
        std::optional<double> action;
        std::optional<double> compactAction;
    };
    // The send button while the field holds anything; otherwise the first of the chip choices
    // whose width fits `room` (both chips, the full action chip or else the suggestion, the
    // compact action chip, nothing).
    Trailing trailing(double room, const ChipWidths& widths) const;
    // The room left for the chips in a bar `barWidth` wide beside a field of `fieldMinimum`.
    static double chipRoom(double barWidth, double fieldMinimum);

    // The outline: the secondary ink at 1.5 points while focused, else the hairline at 1.
    struct Outline {
        DynamicColor color;
        double width;
        bool operator==(const Outline&) const = default;
    };
    static Outline outline(bool focused);

    // Something the widget shows changed: the text, the done look.
    Signal<> changed;

private:
    Options m_options;
    MainQueue& m_mainQueue;
    std::function<bool()> m_isAnswering;
    std::function<void(const std::string&)> m_submit;
    std::string m_text;
    bool m_acted = false;
    std::vector<MainQueue::TimerID> m_waits;
    std::optional<int> m_focusMark;
};

// Where the dock places the bar across the container's width.
enum class AskBarAlignment { leading, center, trailing };

// The Ask bar's place at the foot of a page, and where its questions go: the window turns to
// the Ask place first, then the Ask model takes the question with the dock's scope.
struct AskBarDock {
    std::optional<std::string> suggestion;
    std::optional<std::string> suggestionLabel;
    std::string placeholder = "Ask anything";
    std::optional<AskBarAction> action;
    std::optional<std::string> scope;
    bool includeTeam = true;
    double width = 720;
    double trailing = 40;
    AskBarAlignment alignment = AskBarAlignment::center;

    static constexpr double leadingPadding = 40;
    static constexpr double bottomPadding = 20;
    static constexpr double topPadding = 36;

    // The docks of the home screen, the own space and the team and shared-with-me spaces.
    static AskBarDock home();
    static AskBarDock mine();
    static AskBarDock team();

    AskBar::Options barOptions() const;
    // Turns the window to the Ask place, then hands the question, the scope and the team
    // choice to the Ask model, in that order.
    using AskQuestion = std::function<void(const std::string& question, const std::optional<std::string>& scope,
                                           bool includeTeam)>;
    void ask(const std::function<void()>& showAskPlace, const AskQuestion& askModel, const std::string& question) const;
};

// The fade behind the dock: the window colour from clear at the top to 0.92 at 38 % of the
// height and opaque from 55 % down.
struct AskBarFadeStop {
    double location;
    double opacity;
};
inline constexpr AskBarFadeStop askBarFadeStops[] = {{0.0, 0.0}, {0.38, 0.92}, {0.55, 1.0}};
inline constexpr DynamicColor askBarFadeColor = Theme::page;

} // namespace tovrin
