// Tasks of a recording's notes sent to each task system with the tokens in the desktop's
// real keyring, against the local HTTPS doubles of the services.
#include <gtest/gtest.h>
#include <unistd.h>

#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TaskServiceDoubles.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

constexpr const char* notes = R"(# Weekly sync

## Summary

We agreed to ship the export on Friday.

Second paragraph.

## Tasks

- [0:42] Ship the export with the zip
- Write the release note

## Bugs

- [1:15] The card crops long titles
)";

constexpr const char* transcript = R"(**[0:40]** **Ana:** The export ships Friday, with the zip.

**[1:14]** **Ben:** Long titles get cropped on the card.
)";

TEST(TasksEndToEnd, draftsOfARecordingBecomeTasksInEverySystem) {
    if (!std::getenv("TOVRIN_TEST_KEYRING")) {
        GTEST_SKIP() << "no unlocked Secret Service keyring: run the tests through scripts/test-env";
    }
    TemporaryFolder folder;
    ScriptedHTTPSServer server(folder.path());
    const std::string base = server.baseURL();
    ScopedEnvironment environment({{"TOVRIN_TEST_CA", server.authorityFile().string()},
                                   {"TOVRIN_LINEAR_URL", base + "/graphql"},
                                   {"TOVRIN_JIRA_URL", base},
                                   {"TOVRIN_ASANA_URL", base + "/api/1.0/"},
                                   {"TOVRIN_NOTION_URL", base + "/v1/"}});
    SecretServiceKeychain keychain;
    const std::string token = "e2e-token-" + std::to_string(::getpid());
    for (const TaskTarget target : allCases<TaskTarget>()) TaskTokens::save(keychain, token, target);

    IntegrationSettings settings;
    settings.linearTeamID = "T1";
    settings.jira = {.site = "acme", .email = "ana@acme.test", .projectID = "10000", .issueTypeID = "3"};
    settings.asana = {.projectID = "P1", .sectionID = "S1"};
    settings.notion = {.databaseID = "db1", .titleProperty = "Name"};

    HandoffContext context;
    context.id = "2026-12-01-weekly";
    context.title = "Weekly sync";
    context.duration = 1800;
    context.document = SummaryDocument::parse(notes);
    context.transcript = TranscriptDocument::paragraphs(transcript);
    std::vector<TaskDraft> drafts;
    for (const auto& [item, kind] : SummaryDocument::taskSections(context.document.sections)) {
        drafts.push_back(TaskDraft::make({item.text, item.time, kind, false, std::nullopt, std::nullopt}, context));
    }
    ASSERT_EQ(drafts.size(), 3u);
    EXPECT_EQ(drafts[0].quote, "The export ships Friday, with the zip.");
    EXPECT_EQ(drafts[0].summary, "We agreed to ship the export on Friday.");
    drafts[2].evidence = TaskDraft::Evidence{std::string("\x89PNG\r\n\x1a\n", 8), "03 The card crops long titles.png"};

    struct Expected {
        TaskTarget target;
        std::string title;
        std::string url;
    };
    const Expected expected[] = {
        {TaskTarget::linear, "PLAT-7", base + "/issue/PLAT-7"},
        {TaskTarget::jira, "PLAT-1", "https://acme.atlassian.net/browse/PLAT-1"},
        {TaskTarget::asana, "The card crops long titles", base + "/0/1/1209"},
        {TaskTarget::notion, "TASK-42", base + "/page-1"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(TaskTargets::title(e.target)));
        switch (e.target) {
        case TaskTarget::linear: server.setHandler(TaskServiceDoubles::linear(base, token)); break;
        case TaskTarget::jira: server.setHandler(TaskServiceDoubles::jira("ana@acme.test", token)); break;
        case TaskTarget::asana: server.setHandler(TaskServiceDoubles::asana(base, token)); break;
        case TaskTarget::notion: server.setHandler(TaskServiceDoubles::notion(base, token)); break;
        }
        const auto system = TaskTargets::system(e.target, settings, keychain);
        for (const TaskDraft& draft : drafts) {
            const CreatedTask task = system->create(draft);
            EXPECT_FALSE(task.title.empty());
            EXPECT_TRUE(task.url);
        }
        const CreatedTask last = system->create(drafts[2]);
        EXPECT_EQ(last.title, e.title);
        EXPECT_EQ(last.url, e.url);
    }
    for (const TaskTarget target : allCases<TaskTarget>()) {
        TaskTokens::remove(keychain, target);
        EXPECT_EQ(TaskTargets::token(target, keychain), std::nullopt);
    }
}

} // namespace
} // namespace tovrin
