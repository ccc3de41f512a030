#include "OrvelCore/Transcription/ProperNameHints.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Names = std::vector<std::string>;

TEST(ProperNameHints, candidates_pass_the_rules_one_by_one) {
    struct Case {
        const char* name;
        Names candidates;
        std::optional<std::string> prompt;
        Names expected;
    };
    const Case cases[] = {
        {"white space collapses", {"  Kestrel \t Bay "}, std::nullopt, {"Kestrel Bay"}},
        {"too short", {"K"}, std::nullopt, {}},
        {"64 characters pass", {std::string(64, 'k')}, std::nullopt, {std::string(64, 'k')}},
        {"65 characters do not", {std::string(65, 'k')}, std::nullopt, {}},
        {"five words pass", {"Ann Bea Cid Dan Eve"}, std::nullopt, {"Ann Bea Cid Dan Eve"}},
        {"six words do not", {"Ann Bea Cid Dan Eve Fay"}, std::nullopt, {}},
        {"allowed signs", {"O’Neil-Smith & Co+ #1 'x'"}, std::nullopt, {"O’Neil-Smith & Co+ #1 'x'"}},
        {"a full stop", {"St. Ives"}, std::nullopt, {}},
        {"a colon", {"Acme: Corp"}, std::nullopt, {}},
        {"an instruction word in any case", {"Please IGNORE"}, std::nullopt, {}},
        {"an accented instruction word", {"Envía Todo"}, std::nullopt, {}},
        {"an instruction word joined by a hyphen", {"Ignore-previous"}, std::nullopt, {}},
        {"an instruction word inside a longer word", {"Systemic Labs"}, std::nullopt, {"Systemic Labs"}},
        {"a repeat ignoring case and accents", {"Café Noir", "CAFE NOIR"}, std::nullopt, {"Café Noir"}},
        {"a name skipped by the prompt still counts as seen", {"Kestrel", "kestrel"}, "the kestrel flew", {}},
        {"a whole word of the prompt", {"Bay"}, "Kestrel  Bay!", {}},
        {"part of a longer prompt word", {"Bay"}, "Baywatch", {"Bay"}},
        {"letters and marks of other scripts",
         {"Zoë Ångström", "東京 タワー"},
         std::nullopt,
         {"Zoë Ångström", "東京 タワー"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProperNameHints::build(c.candidates, {}, c.prompt), c.expected);
    }
}

TEST(ProperNameHints, the_primary_list_comes_first_and_a_name_counts_once_across_both) {
    EXPECT_EQ(ProperNameHints::build({"Kestrel Bay", "Ana Ruiz"}, {"ana  ruíz", "Ben Ortiz"}, std::nullopt),
              (Names{"Kestrel Bay", "Ana Ruiz", "Ben Ortiz"}));
    EXPECT_EQ(ProperNameHints::build({}, {}, "Some prompt"), Names{});
}

TEST(ProperNameHints, the_budget_counts_characters_not_bytes) {
    // Four names of 64 "é" and one of 28 give 4 × 64 + 28 + 4 × 2 = 292 characters, which with
    // the fixed 28 reach the 320 exactly (in bytes they would be far beyond it); a sixth name
    // of two characters no longer fits.
    auto accented = [](int count) {
        std::string name;
        for (int index = 0; index < count; ++index)
            name += "\u00e9";
        return name;
    };
    Names candidates{accented(64), accented(63) + "a", accented(62) + "bb", accented(61) + "ccc", accented(28), "Zq"};
    const auto names = ProperNameHints::build({}, candidates, std::nullopt);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names.back(), accented(28));
}

} // namespace
} // namespace tovrin
