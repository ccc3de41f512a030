// The team's shared recordings in the Ask input, read through the team sync.

#include <gtest/gtest.h>

#include "Recordings/RecordingsFixture.hpp"

namespace tovrin {
namespace {

class RecordingsAskTeam : public RecordingsFixture {
protected:
    RecordingsAskTeam() {
        model.team = &team;
        model.askEngine = [this](const std::string&, const std::string& given,
                                 std::function<void(std::optional<SummaryEngine::Answer>)>) { input = given; };
    }

    SharedEntry shared(const std::string& slug, const std::string& id, bool summary, bool transcript) {
        auto made = entry(slug, id, "Shared " + id, slug);
        made.hasSummary = summary;
        made.hasTranscript = transcript;
        return made;
    }

    RecordingsModel model{library, settings, live, queue, queue};
    ListingTeamSync team;
    std::optional<std::string> input;
};

TEST_F(RecordingsAskTeam, asksWithTheTeamsTextsAndLeavesOutWhatCannotBeRead) {
    team.setEntries({shared("ana", "a1", true, true), shared("me", "m1", true, true), shared("bo", "b1", true, false)});
    team.texts = {{"ana/a1/summary.md", "Ana's notes"},
                  {"ana/a1/transcript.md", "Ana's transcript"},
                  {"me/m1/summary.md", "my own shared notes"}};
    model.ask.ask("What did the team decide?");
    team.answerAll();
    ASSERT_TRUE(input);
    EXPECT_NE(input->find("[R1] Shared a1"), std::string::npos) << *input;
    EXPECT_NE(input->find("Ana's notes\n"), std::string::npos);
    EXPECT_NE(input->find("Ana's transcript"), std::string::npos);
    // Bo's notes could not be read: his recording is named, with no text under it.
    const auto bo = input->find("[R2] Shared b1");
    ASSERT_NE(bo, std::string::npos);
    EXPECT_EQ(input->find("\n\n\n", bo), input->find('\n', bo));
    EXPECT_EQ(input->find("my own shared notes"), std::string::npos) << "this computer's own entries are left out";
    EXPECT_EQ(team.asked, (std::vector<std::string>{"text ana/a1/summary.md", "text ana/a1/transcript.md",
                                                    "text bo/b1/summary.md"}));
}

TEST_F(RecordingsAskTeam, withoutTeamStorageNoTeamTextIsAskedFor) {
    team.storage = false;
    team.setEntries({shared("ana", "a1", true, true)});
    model.ask.ask("Anything?");
    team.answerAll();
    EXPECT_TRUE(team.asked.empty());
}

} // namespace
} // namespace tovrin
