#include "OrvelCore/Notes/CodexModel.hpp"

#include <gtest/gtest.h>

#include "Engines/EngineTestHost.hpp"

namespace tovrin {
namespace {

std::vector<std::string> slugsOf(const std::vector<CodexModel>& models) {
    std::vector<std::string> slugs;
    for (const auto& model : models)
        slugs.push_back(model.slug);
    return slugs;
}

TEST(CodexModelCatalog, reads_a_whole_entry) {
    const auto models = CodexModel::parseCatalog(R"({"models":[{"slug":"gpt-5.6","display_name":"GPT-5.6",
        "visibility":"list","priority":1,"default_reasoning_level":"ultra","upgrade":"x",
        "supported_reasoning_levels":[{"effort":"low","description":"fast"},{"effort":"medium"},{"effort":"high"},
        {"effort":"ultra"}]}]})");
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0], (CodexModel{"gpt-5.6", "GPT-5.6", {"low", "medium", "high"}, "ultra"}));
}

TEST(CodexModelCatalog, a_shown_name_holds_no_direction_control_or_hidden_character) {
    const auto models = CodexModel::parseCatalog(R"({"models":[
        {"slug":"bravo","display_name":"Bravo \u202Eevil\u202C"},
        {"slug":"gpt\u200B-x","display_name":"GPT\u2028X\u00AD"},
        {"slug":"nameless\u2066"}]})");
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0].name, "Bravo evil");
    EXPECT_EQ(models[1].name, "GPT X");
    EXPECT_EQ(models[1].slug, "gpt\u200B-x");
    EXPECT_EQ(models[2].name, "nameless");
}

TEST(CodexModelCatalog, keeps_listed_entries_in_priority_order) {
    const auto models = CodexModel::parseCatalog(R"({"models":[
        {"slug":"three","priority":3},{"slug":"one","priority":1},{"slug":"none"},{"slug":"two","priority":2},
        {"slug":"five-a","priority":5},{"slug":"five-b","priority":5},
        {"slug":"hidden","visibility":"hide","priority":0},{"slug":"capital","visibility":"List"},
        {"slug":"null-visibility","visibility":null,"priority":4}]})");
    EXPECT_EQ(slugsOf(models),
              (std::vector<std::string>{"one", "two", "three", "null-visibility", "five-a", "five-b", "none"}));
}

TEST(CodexModelCatalog, fills_defaults_for_missing_members) {
    const auto models = CodexModel::parseCatalog(R"({"models":[{"slug":"bare"},
        {"slug":"only-ultra","supported_reasoning_levels":[{"effort":"ultra"}]}]})");
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0], (CodexModel{"bare", "bare", {}, std::nullopt}));
    EXPECT_TRUE(models[1].efforts.empty());
}

TEST(CodexModelCatalog, any_malformed_part_spoils_the_whole_reply) {
    const char* replies[] = {
        "not json",
        "{}",
        R"({"models":{}})",
        R"({"models":[{"slug":"ok"},{"display_name":"no slug"}]})",
        R"({"models":[{"slug":"ok","supported_reasoning_levels":[{"description":"no effort"}]}]})",
        R"({"models":[{"slug":"ok","priority":"1"}]})",
        R"({"models":[{"slug":"ok"},{"slug":"hidden","visibility":"hide","priority":"x"}]})",
        "warning: something on stderr\n{\"models\":[]}",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        EXPECT_TRUE(CodexModel::parseCatalog(reply).empty());
    }
    EXPECT_TRUE(CodexModel::parseCatalog(R"({"models":[]})").empty());
}

class CodexModelFetchTest : public EngineTestHost {};

TEST_F(CodexModelFetchTest, the_catalogue_comes_from_the_codex_tool) {
    const auto tool =
        writeToolScript(folder / "bin" / "codex",
                        "[ \"$*\" = 'debug models' ] || exit 2\n"
                        "echo '{\"models\":[{\"slug\":\"b\",\"priority\":2},{\"slug\":\"a\",\"priority\":1}]}'"
                        "\nexit 1");
    const auto models = await<std::vector<CodexModel>>([&](auto done) { CodexModel::fetchCatalog(host, tool, done); });
    EXPECT_EQ(slugsOf(models), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CodexModelFetchTest, text_on_standard_error_makes_the_list_empty) {
    const auto tool =
        writeToolScript(folder / "bin" / "codex", "echo oops >&2; echo '{\"models\":[{\"slug\":\"a\"}]}'");
    EXPECT_TRUE(await<std::vector<CodexModel>>([&](auto done) { CodexModel::fetchCatalog(host, tool, done); }).empty());
}

} // namespace
} // namespace tovrin
