#include <gtest/gtest.h>

#include "OrvelCore/Recordings/RecordingMenus.hpp"
#include "OrvelCore/Recordings/ShareSuggestions.hpp"

namespace tovrin {
namespace {

using Case = RecordingMenuItem::Case;
using RecordingMenus::Facts;
using RecordingMenus::Server;
using Modifier = RecordingMenus::Shortcut::Modifier;

std::vector<std::string> titles(const std::vector<RecordingMenuSection>& sections) {
    std::vector<std::string> all;
    for (const auto& s : sections)
        all.push_back(s.title.value_or("-"));
    return all;
}

TEST(RecordingMenusSections, theTeamSectionFollowsOwnershipAndSharing) {
    struct Row {
        bool mine;
        std::optional<bool> shared;
        std::vector<RecordingMenuItem> team; // empty: no "Team" section
        Case lastCopy;
    };
    for (const auto& row : std::vector<Row>{{false, true, {}, Case::copyMediaLink},
                                            {true, std::nullopt, {}, Case::copyMedia},
                                            {true, false, {Case::shareWithTeam}, Case::copyMedia},
                                            {true, true, {Case::copyLink, Case::stopSharing}, Case::copyMedia}}) {
        const auto sections = RecordingMenus::sections({.mine = row.mine, .shared = row.shared});
        const bool hasTeam = !row.team.empty();
        const std::vector<std::string> withTeam{"Team", "Copy", "Email", "Agents", "Task systems"};
        const std::vector<std::string> withoutTeam{"Copy", "Email", "Agents", "Task systems"};
        EXPECT_EQ(titles(sections), hasTeam ? withTeam : withoutTeam);
        if (hasTeam) {
            EXPECT_EQ(sections[0].items(), row.team);
        }
        const auto copy = sections[hasTeam ? 1 : 0].items();
        EXPECT_EQ(copy.size(), 6u);
        EXPECT_EQ(copy.back(), RecordingMenuItem(row.lastCopy));
    }
    const auto withFollowUp = RecordingMenus::sections({.followUp = true});
    EXPECT_EQ(withFollowUp[1].items(), (std::vector<RecordingMenuItem>{Case::email, Case::followUpEmail}));
}

TEST(RecordingMenusSections, taskSystemsListConnectedOnesServersAndTheRestToConnect) {
    const std::vector<TaskTarget> every{TaskTarget::linear, TaskTarget::jira, TaskTarget::asana, TaskTarget::notion};
    auto all = RecordingMenus::taskSystemSection(every, {});
    ASSERT_EQ(all.entries.size(), 5u);
    const auto& connect = std::get<RecordingMenuSection::Submenu>(all.entries.back());
    EXPECT_EQ(connect.title, "Connect");
    EXPECT_EQ(connect.items, std::vector<RecordingMenuItem>{Case::addMCPServer});

    const auto none = RecordingMenus::taskSystemSection({TaskTarget::jira}, {{"s1", "Tracker"}});
    EXPECT_EQ(none.items(),
              (std::vector<RecordingMenuItem>{
                  RecordingMenuItem::sendTask(TaskTarget::jira), RecordingMenuItem::sendMCP("s1"),
                  RecordingMenuItem::connect(TaskTarget::linear), RecordingMenuItem::connect(TaskTarget::asana),
                  RecordingMenuItem::connect(TaskTarget::notion), Case::addMCPServer}));
    std::vector<std::string> names;
    const auto nothing = RecordingMenus::taskSystemSection({}, {});
    ASSERT_EQ(nothing.entries.size(), 1u);
    for (const auto& item : std::get<RecordingMenuSection::Submenu>(nothing.entries.back()).items)
        names.push_back(RecordingMenus::title(item, {}, true));
    EXPECT_EQ(names, (std::vector<std::string>{"Linear…", "Jira…", "Asana…", "Notion…", "MCP Server…"}));
}

TEST(RecordingMenusSections, taskMenusAreTitledByTheirCount) {
    for (const auto& [count, heading] :
         std::vector<std::pair<int, std::string>>{{1, "This task"}, {0, "0 tasks"}, {3, "3 tasks"}}) {
        const auto sections = RecordingMenus::taskSections({}, {}, count);
        EXPECT_EQ(titles(sections), (std::vector<std::string>{heading, "Agents", "Task systems"}));
        EXPECT_EQ(sections[0].items(),
                  (std::vector<RecordingMenuItem>{Case::copyNotes, Case::copyMarkdown, Case::copyPrompt, Case::email}));
    }
    EXPECT_EQ(RecordingMenus::agentSection().items(),
              (std::vector<RecordingMenuItem>{Case::openClaude, Case::openChatGPT,
                                              RecordingMenuItem::agent(HandoffAgent::claude),
                                              RecordingMenuItem::agent(HandoffAgent::codex)}));
}

TEST(RecordingMenusTitles, everyItemHasItsTitle) {
    const Facts video{};
    const Facts audio{.audio = true};
    struct Row {
        RecordingMenuItem item;
        std::string videoTitle;
        std::string audioTitle;
    };
    const std::vector<Row> rows{
        {Case::shareWithTeam, "Share with the Team", ""},
        {Case::copyLink, "Copy Link", ""},
        {Case::stopSharing, "Stop Sharing", ""},
        {Case::copyNotes, "Copy Notes", ""},
        {Case::copyMarkdown, "Copy as Markdown", ""},
        {Case::copyMarkdownWithTranscript, "Copy as Markdown with Transcript", ""},
        {Case::copyPrompt, "Copy as Prompt", ""},
        {Case::copyTranscript, "Copy Transcript", ""},
        {Case::copyMedia, "Copy Video", "Copy Audio"},
        {Case::copyMediaLink, "Copy Video Link (6 h)", "Copy Audio Link (6 h)"},
        {Case::email, "Email…", ""},
        {Case::followUpEmail, "Write a Follow-up Email", ""},
        {Case::openClaude, "Open in Claude", ""},
        {Case::openChatGPT, "Open in ChatGPT", ""},
        {RecordingMenuItem::agent(HandoffAgent::claude), "Claude Code", ""},
        {RecordingMenuItem::agent(HandoffAgent::codex), "Codex", ""},
        {RecordingMenuItem::sendTask(TaskTarget::asana), "Send to Asana…", ""},
        {RecordingMenuItem::sendMCP("x"), "Send to MCP…", ""},
        {RecordingMenuItem::connect(TaskTarget::notion), "Notion…", ""},
        {Case::addMCPServer, "MCP Server…", ""},
        {Case::exportMedia, "Export Video…", "Export Audio…"},
        {Case::exportNotes, "Export Notes…", ""},
        {Case::exportEvidence, "Export Evidence…", ""},
        {Case::showInFinder, "Show in File Manager", ""},
        {Case::regenerateNotes, "Regenerate Notes", ""},
        {Case::redo, "Redo Transcript and Notes", ""},
        {Case::trash, "Move to Trash", ""},
    };
    std::set<Case> covered;
    for (const auto& row : rows) {
        covered.insert(row.item.type);
        EXPECT_EQ(RecordingMenus::title(row.item, video, true), row.videoTitle);
        EXPECT_EQ(RecordingMenus::title(row.item, audio, true),
                  row.audioTitle.empty() ? row.videoTitle : row.audioTitle);
    }
    EXPECT_EQ(covered.size(), static_cast<std::size_t>(RecordingMenuItem::caseCount));
    EXPECT_EQ(RecordingMenus::title(Case::copyNotes, video, false), "Copy for Email");
}

TEST(RecordingMenusTitles, destinationsTakeTheirDetailAndServerNames) {
    const Facts facts{.servers = {{"a", "Tracker"}, {"a", "Second"}, {"b", "Board"}}};
    const RecordingMenus::DetailLookup detail = [](TaskTarget target) -> std::optional<std::string> {
        if (target == TaskTarget::linear) return "Mobile";
        return std::nullopt;
    };
    EXPECT_EQ(RecordingMenus::title(RecordingMenuItem::sendTask(TaskTarget::linear), facts, true, detail),
              "Send to Linear · Mobile…");
    EXPECT_EQ(RecordingMenus::title(RecordingMenuItem::sendTask(TaskTarget::jira), facts, true, detail),
              "Send to Jira…");
    EXPECT_EQ(RecordingMenus::title(RecordingMenuItem::sendMCP("a"), facts, true), "Send to Tracker…");
    EXPECT_EQ(RecordingMenus::title(RecordingMenuItem::sendMCP("b"), facts, true), "Send to Board…");
    EXPECT_EQ(RecordingMenus::title(RecordingMenuItem::sendMCP("z"), facts, true), "Send to MCP…");
}

TEST(RecordingMenusShortcuts, fiveItemsCarryOne) {
    using Shortcut = RecordingMenus::Shortcut;
    EXPECT_EQ(RecordingMenus::shortcut(Case::copyNotes), (Shortcut{'c', {Modifier::command, Modifier::shift}}));
    EXPECT_EQ(RecordingMenus::shortcut(Case::copyMarkdown),
              (Shortcut{'c', {Modifier::command, Modifier::option, Modifier::shift}}));
    EXPECT_EQ(RecordingMenus::shortcut(Case::copyPrompt), (Shortcut{'c', {Modifier::command, Modifier::option}}));
    EXPECT_EQ(RecordingMenus::shortcut(Case::email), (Shortcut{'e', {Modifier::command, Modifier::shift}}));
    EXPECT_EQ(RecordingMenus::shortcut(Case::openClaude), (Shortcut{'o', {Modifier::command, Modifier::shift}}));
    for (const auto& item : std::vector<RecordingMenuItem>{
             Case::copyMarkdownWithTranscript, Case::copyTranscript, Case::openChatGPT, Case::trash,
             RecordingMenuItem::agent(HandoffAgent::claude), RecordingMenuItem::sendTask(TaskTarget::linear),
             RecordingMenuItem::sendMCP("a"), RecordingMenuItem::connect(TaskTarget::jira)})
        EXPECT_EQ(RecordingMenus::shortcut(item), std::nullopt) << static_cast<int>(item.type);
}

TEST(RecordingMenusShortcuts, inTheWindowCommandIsCtrlAndOptionIsAlt) {
    const std::vector<std::pair<RecordingMenuItem, std::string>> cases{
        {Case::copyNotes, "Ctrl+Shift+C"},        {Case::copyMarkdown, "Ctrl+Alt+Shift+C"},
        {Case::copyPrompt, "Ctrl+Alt+C"},         {Case::email, "Ctrl+Shift+E"},
        {Case::openClaude, "Ctrl+Shift+O"},       {Case::copyTranscript, ""},
        {RecordingMenuItem::sendMCP("a"), ""},
    };
    for (const auto& [item, sequence] : cases)
        EXPECT_EQ(RecordingMenus::keySequence(item), sequence) << static_cast<int>(item.type);
    // A key that is no letter stays as it is.
    EXPECT_EQ(RecordingMenus::keySequence(RecordingMenus::Shortcut{',', {Modifier::command}}), "Ctrl+,");
}

TEST(RecordingMenusItems, itemsCompareByCaseAndValue) {
    EXPECT_EQ(RecordingMenuItem::sendMCP("a"), RecordingMenuItem::sendMCP("a"));
    EXPECT_NE(RecordingMenuItem::sendMCP("a"), RecordingMenuItem::sendMCP("b"));
    EXPECT_NE(RecordingMenuItem::sendTask(TaskTarget::jira), RecordingMenuItem::connect(TaskTarget::jira));
    EXPECT_NE(RecordingMenuItem::agent(HandoffAgent::claude), RecordingMenuItem::agent(HandoffAgent::codex));
}

// Share suggestions ----------------------------------------------------------------------------

TEST(ShareSuggestionsTest, firstNamesThatStandAsWordsInTheTextAreSuggestedOnce) {
    const std::string text = "# Notes\n- ÁNGELA will send the deck\n- Jo-Ann and Bob-by agreed; Mariana's plan\n"
                             "Transcript: Samuel spoke with Ed";
    const std::vector<std::string> candidates{
        "Me Myself",     // the user, in another case and with spaces
        " angela Ruiz",  // matched in capitals without the accent
        "Angela Other",  // another person with the same first name: suggested too
        "angela ruiz",   // same key as the earlier one: never counts
        "Ed Norton",     // a first word of two letters
        "Jo-Ann Smith",  // "Jo": too short after the hyphen split
        "Bob-by Tables", // matched on the part before the hyphen
        "Mariana Gómez", // the apostrophe splits "Mariana's"
        "Sam Jones",     // only inside "Samuel": no match
        "",              // empty
        "   ",           // only spaces
    };
    EXPECT_EQ(shareSuggestions(text, candidates, "  me MYSELF "),
              (std::vector<std::string>{" angela Ruiz", "Angela Other", "Bob-by Tables", "Mariana Gómez"}));
    EXPECT_EQ(shareSuggestionWords("  Ça va, 3 élèves!\n"), (std::vector<std::string>{"ca", "va", "eleves"}));
}

TEST(ShareSuggestionsTest, labels) {
    struct Case {
        std::vector<std::string> names;
        std::string label;
    };
    for (const auto& c : std::vector<Case>{{{}, ""},
                                           {{"   "}, "   "},
                                           {{"  Ana Ruiz"}, "Ana"},
                                           {{"Ana\tRuiz"}, "Ana\tRuiz"},
                                           {{"Ana Ruiz", "Ben"}, "Ana and Ben"},
                                           {{"Ana", "Ben", "Cy"}, "Ana, Ben and 1 more"},
                                           {{"Ana", "Ben", "Cy", "Di"}, "Ana, Ben and 2 more"}}) {
        EXPECT_EQ(shareSuggestionLabel(c.names), c.label);
    }
}

} // namespace
} // namespace tovrin
