#include "OrvelCore/Recordings/RecordingsHome/AskBar.hpp"

#include <gtest/gtest.h>

#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Trailing = AskBar::Trailing;

struct Bar {
    explicit Bar(AskBar::Options options)
        : bar(std::move(options), queue, [this] { return answering; }, [this](const std::string& question) {
            asked.push_back(question);
        }) {}

    ManualMainQueue queue;
    bool answering = false;
    std::vector<std::string> asked;
    AskBar bar;
};

AskBarAction copyAction(int* performed) {
    return {"Copy notes", "Copied", "doc.on.doc", std::nullopt, [performed] { ++*performed; }};
}

TEST(AskBarSubmit, sendsTheTrimmedQuestionAndEmptiesTheField) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<std::string> asked;
        std::string left;
    };
    const Case cases[] = {
        {"plain", "What was decided?", {"What was decided?"}, ""},
        {"padded", "  \tWho owns the launch?\n ", {"Who owns the launch?"}, ""},
        {"one space", " ", {}, " "},
        {"only line breaks", "\n\n", {}, "\n\n"},
        {"empty", "", {}, ""},
    };
    for (const auto& c : cases) {
        Bar bar({});
        bar.bar.setText(c.typed);
        bar.bar.submitText();
        EXPECT_EQ(bar.asked, c.asked) << c.name;
        EXPECT_EQ(bar.bar.text(), c.left) << c.name;
    }
}

TEST(AskBarSubmit, whileAnAnswerIsWrittenTheQuestionStaysInTheField) {
    Bar bar({});
    bar.answering = true;
    bar.bar.setText("And the budget?");
    bar.bar.submitText();
    EXPECT_TRUE(bar.asked.empty());
    EXPECT_EQ(bar.bar.text(), "And the budget?");
    EXPECT_FALSE(bar.bar.sendEnabled());
    bar.answering = false;
    bar.bar.submitText();
    EXPECT_EQ(bar.asked, (std::vector<std::string>{"And the budget?"}));
    EXPECT_TRUE(bar.bar.sendEnabled());
}

TEST(AskBarSubmit, theSuggestionChipAsksTheWholeSuggestionAndLeavesTheFieldAlone) {
    Bar bar({"Sum up the week", "Week", "Ask anything"});
    bar.bar.setText("draft");
    EXPECT_EQ(bar.bar.suggestionChipText(), std::optional<std::string>("Week"));
    EXPECT_EQ(bar.bar.suggestionHelp(), std::optional<std::string>("Sum up the week"));
    bar.bar.askSuggestion();
    EXPECT_EQ(bar.asked, (std::vector<std::string>{"Sum up the week"}));
    EXPECT_EQ(bar.bar.text(), "draft");
    bar.answering = true;
    EXPECT_FALSE(bar.bar.suggestionEnabled());
}

TEST(AskBarSubmit, thePlaceholderShowsOnlyForAnEmptyField) {
    Bar bar({std::nullopt, std::nullopt, "Ask anything"});
    EXPECT_TRUE(bar.bar.showsPlaceholder());
    bar.bar.setText(" ");
    EXPECT_FALSE(bar.bar.showsPlaceholder());
    EXPECT_EQ(bar.bar.placeholderText(), "Ask anything");
    EXPECT_EQ(AskBar::placeholderWidth(83.2), 92);
    EXPECT_EQ(AskBar::placeholderWidth(83), 91);
}

TEST(AskBarFocus, everyChangeOfTheCounterAfterTheFirstFocusesTheField) {
    Bar bar({});
    EXPECT_FALSE(bar.bar.focusRequest(3)); // the value when the bar is first shown
    EXPECT_FALSE(bar.bar.focusRequest(3));
    EXPECT_TRUE(bar.bar.focusRequest(4));
    EXPECT_FALSE(bar.bar.focusRequest(4));
    EXPECT_TRUE(bar.bar.focusRequest(5));
    EXPECT_EQ(AskBar::outline(true), (AskBar::Outline{Theme::secondaryInk, 1.5}));
    EXPECT_EQ(AskBar::outline(false), (AskBar::Outline{Theme::hairline, 1}));
}

TEST(AskBarChips, narrowingRoomDropsTheChipsInOrder) {
    int performed = 0;
    const AskBar::ChipWidths both{120, 90, 30};
    const AskBar::ChipWidths suggestionOnly{120, std::nullopt, std::nullopt};
    struct Case {
        const char* name;
        bool suggestion;
        bool action;
        double room;
        Trailing trailing;
    };
    const Case cases[] = {
        {"both fit", true, true, 216, Trailing::suggestionAndAction},
        {"one point short of both", true, true, 215, Trailing::action},
        {"the full action", true, true, 90, Trailing::action},
        {"the symbol", true, true, 89, Trailing::compactAction},
        {"the symbol just fits", true, true, 30, Trailing::compactAction},
        {"nothing", true, true, 29, Trailing::nothing},
        {"suggestion fits", true, false, 120, Trailing::suggestion},
        {"suggestion does not", true, false, 119, Trailing::nothing},
        {"action alone", false, true, 100, Trailing::action},
        {"action alone, narrow", false, true, 40, Trailing::compactAction},
        {"no chips", false, false, 500, Trailing::nothing},
    };
    for (const auto& c : cases) {
        AskBar::Options options;
        if (c.suggestion) options.suggestion = "Sum up the week";
        if (c.action) options.action = copyAction(&performed);
        Bar bar(options);
        AskBar::ChipWidths widths = c.action ? both : suggestionOnly;
        if (!c.suggestion) widths.suggestion.reset();
        EXPECT_EQ(bar.bar.trailing(c.room, widths), c.trailing) << c.name;
    }
}

TEST(AskBarChips, anyTextGivesTheSendButton) {
    Bar bar({"Sum up the week", std::nullopt, "Ask anything"});
    const AskBar::ChipWidths widths{120, std::nullopt, std::nullopt};
    EXPECT_EQ(bar.bar.trailing(500, widths), Trailing::suggestion);
    bar.bar.setText(" ");
    EXPECT_EQ(bar.bar.trailing(500, widths), Trailing::send);
    EXPECT_EQ(bar.bar.trailing(0, widths), Trailing::send);
    bar.bar.setText("");
    EXPECT_EQ(bar.bar.trailing(500, widths), Trailing::suggestion);
}

TEST(AskBarChips, theRoomIsWhatTheFieldAndPaddingLeave) {
    EXPECT_EQ(AskBar::chipRoom(720, 92), 720 - 20 - 9 - 8 - 92);
    EXPECT_EQ(AskBar::chipRoom(100, 92), 0);
}

TEST(AskBarAction, aClickShowsTheDoneLookForOnePointSixSeconds) {
    int performed = 0;
    AskBar::Options options;
    options.action = copyAction(&performed);
    Bar bar(options);
    EXPECT_EQ(bar.bar.actionSymbol(), "doc.on.doc");
    EXPECT_EQ(bar.bar.actionText(), "Copy notes");
    EXPECT_EQ(bar.bar.actionHelp(), "Copy notes");
    bar.bar.runAction();
    EXPECT_EQ(performed, 1);
    EXPECT_TRUE(bar.bar.acted());
    EXPECT_EQ(bar.bar.actionSymbol(), "checkmark");
    EXPECT_EQ(bar.bar.actionText(), "Copied");
    bar.queue.advanceBy(1599ms);
    EXPECT_TRUE(bar.bar.acted());
    bar.queue.advanceBy(1ms);
    EXPECT_FALSE(bar.bar.acted());
    EXPECT_EQ(bar.bar.actionText(), "Copy notes");
}

TEST(AskBarAction, aSecondClickActsAgainAndTheFirstWaitEndsTheLook) {
    int performed = 0;
    AskBar::Options options;
    options.action = copyAction(&performed);
    options.action->help = "Copy the notes as text";
    Bar bar(options);
    EXPECT_EQ(bar.bar.actionHelp(), "Copy the notes as text");
    bar.bar.runAction();
    bar.queue.advanceBy(1000ms);
    bar.bar.runAction();
    EXPECT_EQ(performed, 2);
    bar.queue.advanceBy(600ms);
    EXPECT_FALSE(bar.bar.acted());
    bar.queue.advanceBy(1000ms);
    EXPECT_FALSE(bar.bar.acted());
    EXPECT_EQ(bar.queue.timerCount(), 0u);
}

TEST(AskBarAction, aBarThatGoesCancelsItsWait) {
    ManualMainQueue queue;
    int performed = 0;
    {
        AskBar::Options options;
        options.action = copyAction(&performed);
        AskBar bar(options, queue, {}, {});
        bar.runAction();
        EXPECT_EQ(queue.timerCount(), 1u);
    }
    EXPECT_EQ(queue.timerCount(), 0u);
    queue.advanceBy(2s); // nothing left to touch the gone bar
}

TEST(AskBarDockRules, theQuestionGoesToTheAskPlaceFirstWithTheDocksScope) {
    std::vector<std::string> steps;
    AskBarDock dock = AskBarDock::mine();
    dock.scope = "rec-1";
    dock.ask([&] { steps.push_back("show ask"); },
             [&](const std::string& question, const std::optional<std::string>& scope, bool includeTeam) {
                 steps.push_back(question + " | " + scope.value_or("-") + " | " + (includeTeam ? "team" : "own"));
             },
             "What is undecided?");
    EXPECT_EQ(steps, (std::vector<std::string>{"show ask", "What is undecided? | rec-1 | own"}));
}

TEST(AskBarDockRules, theCallersDocks) {
    struct Case {
        const char* name;
        AskBarDock dock;
        const char* suggestion;
        bool includeTeam;
    };
    const Case cases[] = {
        {"home", AskBarDock::home(), "Sum up the week", true},
        {"mine", AskBarDock::mine(), "List what\u2019s undecided", false},
        {"team", AskBarDock::team(), "What did the team ask for?", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.dock.suggestion, std::optional<std::string>(c.suggestion)) << c.name;
        EXPECT_EQ(c.dock.includeTeam, c.includeTeam) << c.name;
        EXPECT_EQ(c.dock.placeholder, "Ask anything") << c.name;
        EXPECT_EQ(c.dock.width, 720) << c.name;
        EXPECT_EQ(c.dock.trailing, 40) << c.name;
        EXPECT_EQ(c.dock.alignment, AskBarAlignment::center) << c.name;
        EXPECT_FALSE(c.dock.scope) << c.name;
        EXPECT_FALSE(c.dock.action) << c.name;
    }
}

} // namespace
} // namespace tovrin
