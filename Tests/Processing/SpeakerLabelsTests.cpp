#include "OrvelCore/Processing/SpeakerLabels.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Who = SpeakerLabels::Who;
using Segment = RecordingTranscript::Segment;

std::vector<Segment> segments(std::size_t count) {
    std::vector<Segment> result;
    for (std::size_t index = 0; index < count; ++index)
        result.push_back(Segment{double(index), double(index) + 1, "s" + std::to_string(index), "old"});
    return result;
}

std::vector<std::optional<std::string>> speakers(const SpeakerLabels::Assignment& assignment) {
    std::vector<std::optional<std::string>> result;
    for (const Segment& segment : assignment.segments)
        result.push_back(segment.speaker);
    return result;
}

TEST(SpeakerLabels, readsTheMarkerLine) {
    struct Case {
        const char* name;
        std::string markdown;
        std::optional<SpeakerRoster> expected;
    };
    const Case cases[] = {
        {"me and one other", "# T\n\n<!-- speakers: me=Me; Speaker 2 -->\n\n", SpeakerRoster{"Me", {"Speaker 2"}, {}}},
        {"spaces and tabs around", "# T\n\n \t<!-- speakers:  me= Ana ;; Bo  -->\t\n",
         SpeakerRoster{"Ana", {"Bo"}, {}}},
        {"the seventh line", "1\n2\n3\n4\n5\n6\n<!-- speakers: me=Me -->\n", std::nullopt},
        {"the sixth line", "1\n2\n3\n4\n5\n<!-- speakers: me=Me -->\n", SpeakerRoster{"Me", {}, {}}},
        {"names nobody, later line ignored", "# T\n<!-- speakers:  -->\n<!-- speakers: me=Me -->\n", std::nullopt},
        {"empty me", "<!-- speakers: me= -->", std::nullopt},
        {"later me wins", "<!-- speakers: me=A; me=B; me= -->", SpeakerRoster{"B", {}, {}}},
        {"carriage return stays", "# T\r\n\r\n<!-- speakers: me=Me -->\r\n", std::nullopt},
        {"no marker", "# T\n\n**[0:00]** hello\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpeakerLabels::markedSpeakers(c.markdown), c.expected);
    }
}

TEST(SpeakerLabels, measuresTheSpeechOfEachLabel) {
    EXPECT_TRUE(
        SpeakerLabels::speechAmounts("# T\n\n**[0:00]** nine words said by the one voice of the note\n\n").empty());
    const auto shares =
        SpeakerLabels::speechAmounts("# T\n\n<!-- speakers: me=Me; Speaker 2 -->\n\n"
                                     "**[0:00]** **Me:** one two three four five six seven eight nine\n\n"
                                     "**[0:05]** **Speaker 2:** yes\n\n**[0:06]** no label here\n\n");
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_DOUBLE_EQ(shares.at("Me"), 0.9);
    EXPECT_DOUBLE_EQ(shares.at("Speaker 2"), 0.1);
}

TEST(SpeakerLabels, assignsLabelsAndRoster) {
    const std::map<int, std::string> noNames;
    {
        SCOPED_TRACE("me, two voices and a trailing unknown");
        const auto assignment = SpeakerLabels::assign({Who::me(), Who::other(7), Who::other(3), Who::unknown()},
                                                      segments(4), "Me", false, noNames);
        EXPECT_EQ(speakers(assignment),
                  (std::vector<std::optional<std::string>>{"Me", "Speaker 2", "Speaker 3", "Speaker 3"}));
        EXPECT_EQ(assignment.roster, (SpeakerRoster{"Me", {"Speaker 2", "Speaker 3"}, {}}));
    }
    {
        SCOPED_TRACE("a named voice uses no number");
        const auto assignment = SpeakerLabels::assign({Who::me(), Who::other(7), Who::other(3), Who::unknown()},
                                                      segments(4), "Me", false, {{3, "Ana Ruiz"}});
        EXPECT_EQ(speakers(assignment),
                  (std::vector<std::optional<std::string>>{"Me", "Speaker 2", "Ana Ruiz", "Ana Ruiz"}));
        EXPECT_EQ(assignment.roster, (SpeakerRoster{"Me", {"Speaker 2", "Ana Ruiz"}, {}}));
    }
    {
        SCOPED_TRACE("leading unknowns take the next voice");
        const auto assignment =
            SpeakerLabels::assign({Who::unknown(), Who::unknown(), Who::other(5)}, segments(3), "Me", false, noNames);
        EXPECT_EQ(speakers(assignment),
                  (std::vector<std::optional<std::string>>{"Speaker 1", "Speaker 1", "Speaker 1"}));
        EXPECT_EQ(assignment.roster, (SpeakerRoster{std::nullopt, {"Speaker 1"}, {}}));
    }
    {
        SCOPED_TRACE("a lone voice is the recorder");
        const auto assignment = SpeakerLabels::assign({Who::other(4), Who::other(4)}, segments(2), "Me", true, noNames);
        EXPECT_EQ(assignment.segments, segments(2));
        EXPECT_EQ(assignment.roster, (SpeakerRoster{"Me", {}, {}}));
    }
    {
        SCOPED_TRACE("names equal to the owner or like a number are ignored; repeated names kept once");
        const auto assignment =
            SpeakerLabels::assign({Who::other(1), Who::other(2), Who::other(3), Who::other(4)}, segments(4), "Ana",
                                  false, {{1, "Ana"}, {2, "Speaker 9"}, {3, "Bo Li"}, {4, "Bo Li"}});
        EXPECT_EQ(speakers(assignment),
                  (std::vector<std::optional<std::string>>{"Speaker 1", "Speaker 2", "Bo Li", "Bo Li"}));
        EXPECT_EQ(assignment.roster, (SpeakerRoster{std::nullopt, {"Speaker 1", "Speaker 2", "Bo Li"}, {}}));
    }
    {
        SCOPED_TRACE("only the recorder");
        const auto assignment =
            SpeakerLabels::assign({Who::me(), Who::unknown()}, segments(2), "Ana Ruiz", false, noNames);
        EXPECT_EQ(assignment.segments, segments(2));
        EXPECT_EQ(assignment.roster, (SpeakerRoster{"Ana Ruiz", {}, {}}));
    }
    for (const auto& [name, whos] : std::vector<std::pair<const char*, std::vector<Who>>>{
             {"only unknowns", {Who::unknown(), Who::unknown()}}, {"lengths differ", {Who::me()}}}) {
        SCOPED_TRACE(name);
        const auto assignment = SpeakerLabels::assign(whos, segments(2), "Me", false, noNames);
        EXPECT_EQ(assignment.segments, segments(2));
        EXPECT_EQ(assignment.roster, std::nullopt);
    }
}

TEST(SpeakerLabels, checksRenames) {
    const SpeakerRoster roster{"Me", {"Speaker 2", "Ana Ruiz"}, {}};
    struct Case {
        const char* name;
        const char* oldLabel;
        std::string newName;
        bool allowed;
    };
    const Case cases[] = {
        {"a plain name", "Speaker 2", "Bo Li", true},
        {"40 characters with spaces around", "Speaker 2", "  " + std::string(40, 'a') + " ", true},
        {"41 characters", "Speaker 2", std::string(41, 'a'), false},
        {"only spaces", "Speaker 2", "   ", false},
        {"another label", "Speaker 2", "Ana Ruiz", false},
        {"the same label", "Speaker 2", "Speaker 2", false},
        {"a colon", "Speaker 2", "Bo: Li", false},
        {"a star", "Speaker 2", "Bo*", false},
        {"an unknown old label", "Speaker 7", "Bo Li", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpeakerLabels::canRename(c.oldLabel, c.newName, roster), c.allowed);
    }
}

TEST(SpeakerLabels, renamesInTheTranscript) {
    const std::string transcript = "# T\n\n<!-- speakers: me=Me; Speaker 2; Speaker 21 -->\n\n"
                                   "**[0:00]** **Speaker 2:** hi\n\n**[0:05]** **Speaker 21:** yo\n\n"
                                   "**[0:09]** **Speaker 2:** bye\n\n";
    EXPECT_EQ(SpeakerLabels::renameInTranscript("Speaker 2", " Bo Li ", transcript),
              "# T\n\n<!-- speakers: me=Me; Bo Li; Speaker 21 -->\n\n"
              "**[0:00]** **Bo Li:** hi\n\n**[0:05]** **Speaker 21:** yo\n\n**[0:09]** **Bo Li:** bye\n\n");

    // A marker line with extra spaces is no longer the rendered one: it stays, the labels change.
    const std::string spaced = "# T\n\n<!--  speakers: me=Me;  Speaker 2 -->\n\n**[0:00]** **Speaker 2:** hi\n";
    EXPECT_EQ(SpeakerLabels::renameInTranscript("Speaker 2", "Bo", spaced),
              "# T\n\n<!--  speakers: me=Me;  Speaker 2 -->\n\n**[0:00]** **Speaker 2:** hi\n");
    const std::string spacedRoster = "# T\n\n<!-- speakers:  me=Me;  Speaker 2 -->\n\n**[0:00]** **Speaker 2:** hi\n";
    EXPECT_EQ(SpeakerLabels::renameInTranscript("Speaker 2", "Bo", spacedRoster),
              "# T\n\n<!-- speakers:  me=Me;  Speaker 2 -->\n\n**[0:00]** **Bo:** hi\n");

    const std::string unmarked = "# T\n\n**[0:00]** **Speaker 2:** hi\n";
    EXPECT_EQ(SpeakerLabels::renameInTranscript("Speaker 2", "Bo", unmarked), unmarked);
}

TEST(SpeakerLabels, replacesNamesInNotes) {
    struct Case {
        const char* name;
        const char* oldName;
        const char* newName;
        const char* notes;
        const char* expected;
    };
    const Case cases[] = {
        {"whole words only", "Ana", "Eva", "Ana, Anastasia and ana. Ana1 x-Ana", "Eva, Anastasia and ana. Ana1 x-Eva"},
        {"Me only as first owner", "Me", "Ana Ruiz",
         "- task <!-- owner: Me --> Me said\n- <!--owner:Me; Bo--> <!-- owner: Bo; Me -->",
         "- task <!-- owner: Ana Ruiz --> Me said\n- <!--owner:Ana Ruiz; Bo--> <!-- owner: Bo; Me -->"},
        {"metacharacters are literal", "Dr. (K) +1", "X", "see Dr. (K) +1 and Dr? (K) +1", "see X and Dr? (K) +1"},
        {"a dollar inserted literally", "Bo", "$1 \\0", "Bo left", "$1 \\0 left"},
        {"letters of other scripts bound words", "Ана", "Eva", "Ана Анаб", "Eva Анаб"},
        {"blank new name", "Bo", "  ", "Bo", "Bo"},
        {"equal names", "Bo", "Bo", "Bo", "Bo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpeakerLabels::replacingName(c.oldName, c.newName, c.notes), c.expected);
    }
}

TEST(SpeakerLabels, renamesFirstNamesInNotesWhenNobodyShares) {
    const std::string notes = "Ana Ruiz agreed. Ana will write it.";
    EXPECT_EQ(SpeakerLabels::renameInNotes("Ana Ruiz", "Eva Sol", notes, "Me", {"Ana Ruiz"}),
              "Eva Sol agreed. Eva will write it.");
    EXPECT_EQ(SpeakerLabels::renameInNotes("Ana Ruiz", "Eva Sol", notes, "Me", {"Ana Ruiz", "Ana Lopez"}),
              "Eva Sol agreed. Ana will write it.");
    EXPECT_EQ(SpeakerLabels::renameInNotes("Ana Ruiz", "Ana Sol", notes, "Me", {"Ana Ruiz"}),
              "Ana Sol agreed. Ana will write it.");
    EXPECT_EQ(SpeakerLabels::renameInNotes("Speaker 2", "Eva Sol", "Speaker 2 and Speaker said", "Me", {"Speaker 2"}),
              "Eva Sol and Speaker said");
}

TEST(SpeakerLabels, listsNameVariants) {
    EXPECT_EQ(SpeakerLabels::nameVariants(" ana.ruiz@mail.example.com "),
              (std::vector<std::string>{"ana.ruiz@mail.example.com", "ana", "ruiz", "mail", "example", "com"}));
    EXPECT_EQ(SpeakerLabels::nameVariants("Bo Li_x"), (std::vector<std::string>{"Bo Li_x"}));
}

TEST(SpeakerLabels, findsLinesAboutTheRecorder) {
    const std::string notes = "# The user\n"
                              "<!-- the user -->\n"
                              "- The speaker, as said, leads.\n"
                              "- Decided by the recorder.\n"
                              "- The speakers agreed.\n"
                              "- Ruiz will follow up\n"
                              "- Me to send it\n"
                              "- El usuario pidió\n"
                              "\n";
    EXPECT_EQ(SpeakerLabels::recorderMentions(notes, {"Me", "ana.ruiz@example.com"}),
              (std::vector<std::string>{"- The speaker, as said, leads.", "- Decided by the recorder.",
                                        "- Ruiz will follow up", "- El usuario pidió"}));
}

} // namespace
} // namespace tovrin
