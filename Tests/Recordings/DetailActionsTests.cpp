#include "OrvelCore/Recordings/RecordingDetailView/DetailActions.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "OrvelCore/Foundation/URLComponents.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using Case = RecordingMenuItem::Case;
using DetailActions::Availability;

TEST(DetailActionsTest, entriesAreDisabledByWhatIsMissing) {
    const Availability finished{true, true, false, true, true, false, false, true};
    Availability saving = finished;
    saving.saving = true;
    saving.processing = true;
    saving.transcriptDone = false;
    Availability noTimes = finished;
    noTimes.evidenceItems = false;
    Availability noTranscript = finished;
    noTranscript.transcript = false;
    Availability team{true, true, false, false, false, false, false, false};
    const struct {
        const char* name;
        Availability available;
        std::vector<Case> disabled;
    } cases[] = {
        {"a finished recording", finished, {}},
        {"still saving", saving, {Case::copyMedia, Case::exportMedia, Case::showInFinder, Case::regenerateNotes, Case::trash}},
        {"notes without timed items", noTimes, {Case::exportEvidence}},
        {"no transcript", noTranscript, {Case::copyMarkdownWithTranscript, Case::copyTranscript}},
        {"a team recording", team, {Case::exportEvidence, Case::regenerateNotes}},
    };
    const std::vector<Case> all{Case::shareWithTeam, Case::copyLink, Case::copyNotes, Case::copyMarkdownWithTranscript,
                                Case::copyTranscript, Case::copyMedia, Case::exportMedia, Case::exportNotes,
                                Case::exportEvidence, Case::showInFinder, Case::regenerateNotes, Case::redo, Case::trash};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Case> disabled;
        for (const Case item : all)
            if (DetailActions::isDisabled(item, c.available)) disabled.push_back(item);
        EXPECT_EQ(disabled, c.disabled);
    }
    Availability nothing;
    EXPECT_TRUE(DetailActions::isDisabled(Case::exportNotes, nothing)) << "without notes nothing of them runs";
    EXPECT_FALSE(DetailActions::isDisabled(Case::redo, nothing));
}

TEST(DetailActionsTest, theMoreMenuIsForOwnRecordings) {
    RecordingMenus::Facts mine;
    EXPECT_EQ(DetailActions::moreMenu(mine),
              (std::vector<std::vector<RecordingMenuItem>>{{Case::exportMedia, Case::exportNotes, Case::exportEvidence},
                                                           {Case::showInFinder},
                                                           {Case::regenerateNotes, Case::redo},
                                                           {Case::trash}}));
    RecordingMenus::Facts team;
    team.mine = false;
    EXPECT_TRUE(DetailActions::moreMenu(team).empty());
}

TEST(DetailActionsTest, aTeamLinkReadsBackWithItsId) {
    const struct {
        std::string slug, id;
    } cases[] = {{"ana", "2026-01-02 10.00.00"}, {"ben-2", "a&b=c/d"}, {"x", "caf\xC3\xA9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string link = DetailActions::teamLink(c.slug, c.id);
        const auto parsed = URLComponents::parse(link);
        ASSERT_TRUE(parsed) << link;
        EXPECT_EQ(parsed->scheme, "tovrin");
        EXPECT_EQ(parsed->host, "recordings");
        EXPECT_EQ(parsed->path, "/open");
        ASSERT_TRUE(parsed->firstItem("id"));
        EXPECT_EQ(parsed->firstItem("id")->value, c.slug + "/" + c.id);
        ASSERT_TRUE(parsed->firstItem("team"));
        EXPECT_EQ(parsed->firstItem("team")->value, "1");
    }
}

TEST(DetailActionsTest, exportNamesAreSingleFileNames) {
    const struct {
        std::string title, name;
    } cases[] = {
        {"Launch review", "Launch review.md"},
        {"../../etc/passwd", "etc passwd.md"},
        {"a/b:c\nd", "a b c d.md"},
        {"   ", "Recording.md"},
        {std::string(80, 'x'), std::string(60, 'x') + ".md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(DetailActions::exportName(c.title, ".md"), c.name);
    }
}

TEST(DetailActionsTest, anExportReplacesTheTargetButNeverTheSourceItself) {
    TemporaryFolder folder;
    const auto source = folder / "summary.md";
    const auto target = folder / "out.md";
    std::ofstream(source) << "notes";
    std::ofstream(target) << "old";
    EXPECT_FALSE(DetailActions::exportFile(source, target));
    std::ifstream in(target);
    std::stringstream copied;
    copied << in.rdbuf();
    EXPECT_EQ(copied.str(), "notes");

    EXPECT_TRUE(DetailActions::exportFile(source, source)) << "the source is refused as its own target";
    std::filesystem::create_hard_link(source, folder / "link.md");
    EXPECT_TRUE(DetailActions::exportFile(source, folder / "link.md")) << "another name of the same file too";
    std::ifstream kept(source);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "notes");
    EXPECT_TRUE(DetailActions::exportFile(folder / "missing.md", target)) << "a failure is reported";
}

} // namespace
} // namespace tovrin
