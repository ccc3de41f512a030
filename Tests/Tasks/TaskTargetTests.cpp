#include "OrvelCore/Tasks/TaskTarget.hpp"

#include <gtest/gtest.h>

#include "Support/MemoryKeychain.hpp"

namespace tovrin {
namespace {

TEST(TaskTarget, listsTheFourSystemsInOrderAndMatchesRawValuesExactly) {
    const auto all = allCases<TaskTarget>();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(TaskTargets::title(all[0]), "Linear");
    EXPECT_EQ(TaskTargets::title(all[3]), "Notion");
    EXPECT_EQ(fromRawValue<TaskTarget>("jira"), TaskTarget::jira);
    EXPECT_EQ(fromRawValue<TaskTarget>("Linear"), std::nullopt);
    EXPECT_EQ(TaskTargets::keychainService(TaskTarget::asana), "com.kelvane.tovrin.asana");
    EXPECT_EQ(TaskTargets::keychainLabel(TaskTarget::linear), "Tovrin Linear key");
    EXPECT_EQ(TaskTargets::keychainLabel(TaskTarget::notion), "Tovrin Notion token");
}

TEST(TaskTarget, isConfiguredWhenTheEssentialFieldsAreSet) {
    IntegrationSettings settings;
    settings.jira = {.site = "acme", .email = "a@acme.test", .projectID = "1", .issueTypeID = "2"};
    EXPECT_TRUE(TaskTargets::isConfigured(TaskTarget::jira, settings));
    settings.jira.issueTypeID.clear();
    settings.jira.bugTypeID = "3";
    EXPECT_FALSE(TaskTargets::isConfigured(TaskTarget::jira, settings));
    settings.notion.databaseID = "db";
    EXPECT_FALSE(TaskTargets::isConfigured(TaskTarget::notion, settings));
    settings.notion.titleProperty = "Name";
    EXPECT_TRUE(TaskTargets::isConfigured(TaskTarget::notion, settings));
    EXPECT_FALSE(TaskTargets::isConfigured(TaskTarget::linear, settings));
    settings.linearTeamID = "T";
    EXPECT_TRUE(TaskTargets::isConfigured(TaskTarget::linear, settings));
}

TEST(TaskTarget, destinationPrefersTheJiraKeyAndIsNoneWhenEmpty) {
    IntegrationSettings settings;
    EXPECT_EQ(TaskTargets::destination(TaskTarget::jira, settings), std::nullopt);
    settings.jira.projectName = "Platform";
    EXPECT_EQ(TaskTargets::destination(TaskTarget::jira, settings), "Platform");
    settings.jira.projectKey = "PLAT";
    EXPECT_EQ(TaskTargets::destination(TaskTarget::jira, settings), "PLAT");
    settings.asana.projectName = "Launch";
    EXPECT_EQ(TaskTargets::destination(TaskTarget::asana, settings), "Launch");
}

TEST(TaskTokens, aTokenUnderAnyAccountIsFoundAndSavingReplacesEveryItemOfTheService) {
    MemoryKeychain keychain;
    keychain.write("com.kelvane.tovrin.linear", "older-account", "old-key", "Tovrin Linear key");
    EXPECT_EQ(TaskTargets::token(TaskTarget::linear, keychain), "old-key");
    TaskTokens::save(keychain, "new-key", TaskTarget::linear);
    EXPECT_EQ(keychain.readAll("com.kelvane.tovrin.linear"), (std::map<std::string, std::string>{{"linear", "new-key"}}));
    EXPECT_EQ(keychain.label("com.kelvane.tovrin.linear", "linear"), "Tovrin Linear key");
    keychain.write("com.kelvane.tovrin.linear", "another", "x", "Tovrin Linear key");
    TaskTokens::remove(keychain, TaskTarget::linear);
    EXPECT_TRUE(keychain.readAll("com.kelvane.tovrin.linear").empty());
}

TEST(TaskTokens, savingTwiceKeepsOneItemAndRemovingNothingIsSilent) {
    MemoryKeychain keychain;
    TaskTokens::remove(keychain, TaskTarget::jira);
    TaskTokens::save(keychain, "first", TaskTarget::jira);
    TaskTokens::save(keychain, "second", TaskTarget::jira);
    EXPECT_EQ(keychain.size(), 1u);
    EXPECT_EQ(TaskTargets::token(TaskTarget::jira, keychain), "second");
    EXPECT_EQ(*keychain.read("com.kelvane.tovrin.jira", "token"), "second");
    TaskTokens::remove(keychain, TaskTarget::jira);
    EXPECT_EQ(TaskTargets::token(TaskTarget::jira, keychain), std::nullopt);
}

TEST(TaskTokens, aRefusedWriteKeepsTheOldTokenAndReportsTheKeyringsReason) {
    MemoryKeychain keychain;
    TaskTokens::save(keychain, "kept", TaskTarget::asana);
    keychain.failing = true;
    EXPECT_THROW(TaskTokens::save(keychain, "new", TaskTarget::asana), KeychainError);
    EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::asana), std::nullopt); // unreadable reads as none
    keychain.failing = false;
    EXPECT_EQ(TaskTokens::read(keychain, TaskTarget::asana), "kept");
}

TEST(TaskTokens, aTokenThatIsNotUTF8ReadsAsNone) {
    MemoryKeychain keychain;
    keychain.write("com.kelvane.tovrin.linear", "linear", "\xff\xfe", "Tovrin Linear key");
    EXPECT_EQ(TaskTargets::token(TaskTarget::linear, keychain), std::nullopt);
}

} // namespace
} // namespace tovrin
