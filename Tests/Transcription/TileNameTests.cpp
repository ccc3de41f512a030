#include "OrvelCore/Transcription/FrameReading.hpp"
#include "OrvelCore/Transcription/TileLabel.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(TileLabel, decidesWhatReadsAsAName) {
    struct Case {
        const char* name;
        std::string text;
        bool expected;
    };
    const Case cases[] = {
        {"two words", "Ana Ruiz", true},
        {"one word", "Ana", false},
        {"five words", "Ana Bo Cy Di Ed", false},
        {"four words", "Ana Bo Cy Di", true},
        {"40 characters", "Abcdefghijklmnopqrs Abcdefghijklmnopqrst", true},
        {"41 characters", "Abcdefghijklmnopqrst Abcdefghijklmnopqrst", false},
        {"two spaces", "Ana  Ruiz", true},
        {"no-break space joins", "Ana\u00a0Ruiz", false},
        {"tab joins", "Ana\tRuiz", false},
        {"all capitals", "ANA RUIZ", true},
        {"hyphen and apostrophes", "Jean-Luc O'Neil D\u2019Arcy", true},
        {"an initial", "John F. Kennedy", true},
        {"a bare capital", "John F Kennedy", false},
        {"an abbreviated title", "Dr. Ana Ruiz", false},
        {"a digit first", "2Ana Ruiz", false},
        {"a bracket first", "(Ana) Ruiz", false},
        {"lower case first", "ana Ruiz", false},
        {"accented capitals", "\u00c9lodie \u00d6zt\u00fcrk", true},
        {"capitals inside", "Ana McDonald", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TileLabel::looksLikeName(c.text), c.expected);
    }
}

TEST(TileLabel, foldsNamesIntoWords) {
    EXPECT_EQ(TileLabel::nameWords("J\u00e9r\u00f4me-Andr\u00e9 O'N\u00e9il"),
              (std::vector<std::string>{"jerome", "andre", "o", "neil"}));
    EXPECT_TRUE(TileLabel::nameWords("2024 12").empty());
}

TEST(TileLabel, matchesNames) {
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        bool expected;
    };
    const Case cases[] = {
        {"two words in three", "Ana Ruiz", "Ana Maria Ruiz", true},
        {"three words contain two", "Ana Maria Ruiz", "Ana Ruiz", true},
        {"short words only", "Al Bo", "Al Bo", false},
        {"an initial in the first", "A. Ruiz", "Ana Ruiz", true},
        {"an initial in the second", "Ana Ruiz", "A. Ruiz", false},
        {"accents and case", "ANA RU\u00cdZ", "ana ruiz", true},
        {"different", "Ana Ruiz", "Eva Ruiz", false},
        {"empty", "", "Ana", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TileLabel::namesMatch(c.a, c.b), c.expected);
    }
}

TEST(TileLabel, choosesNames) {
    EXPECT_EQ(TileLabel::firstMatch({"Bo Li", "Ana Ruiz"}, {"", "ana ruiz"}), "Ana Ruiz");
    EXPECT_EQ(TileLabel::firstMatch({"Bo Li"}, {}), std::nullopt);
    EXPECT_TRUE(TileLabel::sharesFirstName("Ana Ruiz", "we asked ana yesterday"));
    EXPECT_FALSE(TileLabel::sharesFirstName("Al Ruiz", "al said so"));
    EXPECT_EQ(TileLabel::preferredSpelling("Jose Ruiz", {"Bo Li", "Jos\u00e9 Ruiz"}), "Jos\u00e9 Ruiz");
    EXPECT_EQ(TileLabel::preferredSpelling("Jose Ruiz", {"Jose Ruiz Diaz"}), "Jose Ruiz");
    EXPECT_EQ(TileLabel::meName("Ana R.", {"Ana Ruiz"}), "Ana R.");
    EXPECT_EQ(TileLabel::meName(std::nullopt, {"ana", "Ana Ruiz"}), "Ana Ruiz");
    EXPECT_EQ(TileLabel::meName(std::nullopt, {"ana"}), "Me");
}

TEST(TileLabel, findsTheSoleSpeaker) {
    EXPECT_EQ(TileLabel::soleSpeaker({}), std::nullopt);
    EXPECT_EQ(TileLabel::soleSpeaker({{"A B", false}, {"C D", false}}), std::nullopt);
    EXPECT_EQ(TileLabel::soleSpeaker({{"A B", true}, {"C D", true}}), std::nullopt);
    EXPECT_EQ(TileLabel::soleSpeaker({{"A B", false}, {"C D", true}}), "C D");
}

std::vector<FrameReading> readingsWith(std::size_t count, const std::vector<std::size_t>& showing,
                                       const std::string& name) {
    std::vector<FrameReading> readings(count);
    for (std::size_t index = 0; index < count; ++index)
        readings[index].time = double(index);
    for (std::size_t index : showing)
        readings[index].labels = {{name, false}, {name, false}};
    return readings;
}

TEST(FrameReading, keepsPersonNamesSeenOftenEnough) {
    EXPECT_EQ(FrameReading::personNames(readingsWith(10, {0, 5}, "Ana Ruiz")), (std::vector<std::string>{"Ana Ruiz"}));
    EXPECT_TRUE(FrameReading::personNames(readingsWith(11, {0, 5}, "Ana Ruiz")).empty());
    EXPECT_EQ(FrameReading::personNames(readingsWith(11, {0, 5, 7}, "Ana Ruiz")),
              (std::vector<std::string>{"Ana Ruiz"}));
    EXPECT_EQ(FrameReading::personNames(readingsWith(15, {0, 5, 7}, "Ana Ruiz")),
              (std::vector<std::string>{"Ana Ruiz"}));
    EXPECT_TRUE(FrameReading::personNames(readingsWith(10, {0, 5}, "ana")).empty());

    std::vector<FrameReading> order(2);
    order[0].labels = {{"Bo Li", false}, {"Ana Ruiz", false}};
    order[1].labels = {{"Ana Ruiz", false}, {"Bo Li", false}};
    EXPECT_EQ(FrameReading::personNames(order), (std::vector<std::string>{"Bo Li", "Ana Ruiz"}));
    EXPECT_TRUE(FrameReading::personNames({}).empty());
}

TEST(FrameReading, unifiesSpellings) {
    std::vector<FrameReading> readings(3);
    readings[0] = {1, {{"Jose Ruiz", true}, {"ANA LI", false}}};
    readings[1] = {2, {{"Jose Ruiz", false}, {"Ana Li", false}, {"Ana Li", true}}};
    readings[2] = {3, {{"Jos\u00e9 Ruiz", false}, {"12", false}, {"--", true}}};
    const auto unified = FrameReading::unifyNames(readings);
    ASSERT_EQ(unified.size(), 3u);
    EXPECT_EQ(unified[0], (FrameReading{1, {{"Jos\u00e9 Ruiz", true}, {"Ana Li", false}}}));
    EXPECT_EQ(unified[1], (FrameReading{2, {{"Jos\u00e9 Ruiz", false}, {"Ana Li", false}, {"Ana Li", true}}}));
    // Names without letters form one group.
    EXPECT_EQ(unified[2], (FrameReading{3, {{"Jos\u00e9 Ruiz", false}, {"12", false}, {"12", true}}}));
}

std::vector<FrameReading> marked(const std::vector<std::pair<double, std::string>>& marks) {
    std::vector<FrameReading> readings;
    for (const auto& [time, name] : marks)
        readings.push_back({time, {{name, true}, {"Someone Else", false}}});
    return readings;
}

TEST(FrameReading, namesVoicesFromTheSpeakingMark) {
    const std::vector<VoiceTurn> turns{{0, 100, 1}};
    const std::vector<std::string> names{"Ana Ruiz", "Bo Li"};
    const auto repeated = [](int count, const std::string& name, double from) {
        std::vector<std::pair<double, std::string>> marks;
        for (int index = 0; index < count; ++index)
            marks.emplace_back(from + index, name);
        return marks;
    };
    EXPECT_TRUE(FrameReading::voiceNames(turns, marked(repeated(3, "Ana Ruiz", 1)), names).empty());

    auto fourOfSeven = repeated(4, "Ana Ruiz", 1);
    for (auto& mark : repeated(3, "Bo Li", 10))
        fourOfSeven.push_back(mark);
    EXPECT_TRUE(FrameReading::voiceNames(turns, marked(fourOfSeven), names).empty());

    auto sixOfTen = repeated(6, "Ana Ruiz", 1);
    for (auto& mark : repeated(4, "Bo Li", 20))
        sixOfTen.push_back(mark);
    EXPECT_EQ(FrameReading::voiceNames(turns, marked(sixOfTen), names), (std::map<int, std::string>{{1, "Ana Ruiz"}}));

    // Names outside the list are not counted.
    auto outside = repeated(4, "Ana Ruiz", 1);
    for (auto& mark : repeated(9, "Cy Do", 40))
        outside.push_back(mark);
    EXPECT_EQ(FrameReading::voiceNames(turns, marked(outside), names), (std::map<int, std::string>{{1, "Ana Ruiz"}}));

    // Two voices heard at the instant: ignored.
    EXPECT_TRUE(
        FrameReading::voiceNames({{0, 100, 1}, {0, 100, 2}}, marked(repeated(6, "Ana Ruiz", 1)), names).empty());

    // The instant is half a second before the reading: start included, end excluded.
    const auto atOne = marked(repeated(4, "Ana Ruiz", 1)); // readings at 1 to 4 are heard at 0.5 to 3.5
    EXPECT_EQ(FrameReading::voiceNames({{0.5, 4, 7}}, atOne, names), (std::map<int, std::string>{{7, "Ana Ruiz"}}));
    EXPECT_TRUE(FrameReading::voiceNames({{0, 0.5, 7}}, marked({{1.0, "Ana Ruiz"}}), names).empty());
}

TEST(FrameReading, findsTheUsersUnmarkedVoices) {
    const std::vector<std::string> names{"Ana Ruiz", "Bo Li"};
    const auto readings = [](int alone, int unmarked) {
        std::vector<FrameReading> result;
        result.push_back({200.5, {{"Bo Li", true}, {"Ana Ruiz", false}}});
        for (int index = 0; index < alone; ++index)
            result.push_back({index + 0.5, {{"Bo Li", index >= unmarked}, {"Ana Ruiz", false}}});
        return result;
    };
    const std::vector<VoiceTurn> turns{{0, 100, 3}};
    EXPECT_TRUE(FrameReading::unmarkedVoices(turns, readings(19, 19), names, "Ana Ruiz").empty());
    EXPECT_EQ(FrameReading::unmarkedVoices(turns, readings(20, 17), names, "Ana Ruiz"), (std::set<int>{3}));
    EXPECT_TRUE(FrameReading::unmarkedVoices(turns, readings(20, 16), names, "Ana Ruiz").empty());
    EXPECT_TRUE(FrameReading::unmarkedVoices(turns, readings(20, 20), names, std::nullopt).empty());

    // Another participant never marked: nothing.
    EXPECT_TRUE(
        FrameReading::unmarkedVoices(turns, readings(20, 20), {"Ana Ruiz", "Bo Li", "Cy Do"}, "Ana Ruiz").empty());

    // Three qualifying voices: nothing.
    std::vector<FrameReading> many{{500.5, {{"Bo Li", true}}}};
    for (int voice = 0; voice < 3; ++voice) {
        for (int index = 0; index < 20; ++index)
            many.push_back({voice * 100 + index + 0.5, {{"Bo Li", false}}});
    }
    EXPECT_TRUE(
        FrameReading::unmarkedVoices({{0, 100, 1}, {100, 200, 2}, {200, 300, 3}}, many, names, "Ana Ruiz").empty());
}

} // namespace
} // namespace tovrin
