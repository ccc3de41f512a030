#include "OrvelCore/Tasks/MCPSecrets.hpp"

#include <gtest/gtest.h>

#include "Support/MemoryKeychain.hpp"

namespace tovrin {
namespace {

TEST(MCPSecrets, headerValuesBelongToTheirServerAndAnEmptySaveRemovesOne) {
    MemoryKeychain keychain;
    MCPSecrets::save(keychain, "Bearer k", "S1", "Authorization");
    EXPECT_EQ(MCPSecrets::read(keychain, "S1", "Authorization"), "Bearer k");
    EXPECT_EQ(MCPSecrets::read(keychain, "S2", "Authorization"), std::nullopt);
    EXPECT_EQ(*keychain.read("com.kelvane.tovrin.mcp", "S1|Authorization"), "Bearer k");
    EXPECT_EQ(keychain.label("com.kelvane.tovrin.mcp", "S1|Authorization"), "Tovrin MCP server");
    MCPSecrets::save(keychain, "", "S1", "Authorization");
    EXPECT_EQ(MCPSecrets::read(keychain, "S1", "Authorization"), std::nullopt);
}

TEST(MCPSecrets, environmentSecretsMoveToTheKeyringAndComeBackButTheBearerEntryStays) {
    MemoryKeychain keychain;
    MCPServerConfig config;
    config.id = "S1";
    config.environment = {{"API_KEY", "secret"}, {"bearer_token_env_var", "MY_TOKEN"}};
    const auto stored = MCPSecrets::storingSecretEnvironment(keychain, config);
    EXPECT_EQ(stored.environment, (std::map<std::string, std::string>{{"API_KEY", ""}, {"bearer_token_env_var", "MY_TOKEN"}}));
    EXPECT_EQ(keychain.size(), 1u);
    EXPECT_EQ(MCPSecrets::withSecretEnvironment(keychain, stored).environment, config.environment);
}

TEST(MCPSecrets, aRefusedSaveIsReportedAndKeepsTheOldValue) {
    MemoryKeychain keychain;
    MCPSecrets::save(keychain, "old", "S1", "X-Key");
    keychain.failing = true;
    EXPECT_THROW(MCPSecrets::save(keychain, "new", "S1", "X-Key"), KeychainError);
    keychain.failing = false;
    EXPECT_EQ(MCPSecrets::read(keychain, "S1", "X-Key"), "old");
}

TEST(MCPSecrets, removingAllOfAServerLeavesTheOthers) {
    MemoryKeychain keychain;
    MCPServerConfig first;
    first.id = "A";
    first.headerNames = {"Authorization"};
    first.environment = {{"TOKEN", ""}};
    MCPSecrets::save(keychain, "h", "A", "Authorization");
    MCPSecrets::save(keychain, "e", "A", "env:TOKEN");
    MCPSecrets::save(keychain, "other", "B", "Authorization");
    EXPECT_EQ(MCPSecrets::headerValues(keychain, first), (std::map<std::string, std::string>{{"Authorization", "h"}}));
    MCPSecrets::removeAll(keychain, first);
    EXPECT_EQ(keychain.size(), 1u);
    EXPECT_EQ(MCPSecrets::read(keychain, "B", "Authorization"), "other");
}

TEST(ShellWords, splitting) {
    struct Case {
        const char* name;
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"two blanks", "a  b", {"a", "b"}},
        {"empty quotes", "''", {""}},
        {"escaped quote", R"('it'\''s')", {"it's"}},
        {"escaped blank", R"(a\ b)", {"a b"}},
        {"backslash in single quotes", R"('a\b')", {R"(a\b)"}},
        {"double quotes keep blanks", R"(x "a  b")", {"x", "a  b"}},
        {"unclosed quote", "x 'rest of line", {"x", "rest of line"}},
        {"trailing backslash", "a\\", {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitShellWords(c.line), c.words);
    }
}

TEST(ShellWords, joiningQuotesWhatNeedsItAndSplitsBack) {
    const std::vector<std::string> words = {"-y", "a word", "", "it's", "$HOME"};
    const std::string line = joinShellWords(words);
    EXPECT_EQ(line, R"(-y 'a word' '' 'it'\''s' '$HOME')");
    EXPECT_EQ(splitShellWords(line), words);
}

} // namespace
} // namespace tovrin
