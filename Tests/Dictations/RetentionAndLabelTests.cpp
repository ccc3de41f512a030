#include <gtest/gtest.h>

#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Dictations/KeptLabel.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/SettingsFile/DictationSettings.hpp"

namespace tovrin {
namespace {

using Entry = DictationHistory::Entry;
using Kept = FinishedDictation::Kept;
using std::chrono::seconds;

const Date moment = Date(seconds(1769850300));

Entry aged(std::string id, seconds age) { return Entry{.id = std::move(id), .date = moment - age, .text = "t"}; }

std::vector<std::string> ids(const std::vector<Entry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.id);
    return result;
}

TEST(HistoryRetention, keepsWhatIsYoungerThanTheWindowNewestFirst) {
    const std::vector<Entry> entries{aged("old", seconds(86400)), aged("young", seconds(86399)),
                                     aged("future", seconds(-1)), aged("now", seconds(0))};
    const struct {
        HistoryRetention retention;
        std::vector<std::string> kept;
    } cases[] = {
        {HistoryRetention::off, {"future"}},
        {HistoryRetention::day, {"future", "now", "young"}},
        {HistoryRetention::week, {"future", "now", "young", "old"}},
        {HistoryRetention::forever, {"future", "now", "young", "old"}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ids(retained(entries, moment, testCase.retention)), testCase.kept) << rawValue(testCase.retention);
        EXPECT_TRUE(retained({}, moment, testCase.retention).empty());
    }
    EXPECT_EQ(ids(retained({aged("30 days", seconds(2592000)), aged("just under", seconds(2591999))}, moment,
                           HistoryRetention::month)),
              std::vector<std::string>{"just under"});
}

TEST(HistoryRetention, equalDatesKeepTheirOrderAndTheNewest5000Stay) {
    EXPECT_EQ(ids(retained({aged("b", seconds(5)), aged("a", seconds(5)), aged("c", seconds(1))}, moment,
                           HistoryRetention::forever)),
              (std::vector<std::string>{"c", "b", "a"}));
    std::vector<Entry> many;
    for (int index = 0; index < 5001; ++index) many.push_back(aged(std::to_string(index), seconds(5001 - index)));
    const auto capped = retained(many, moment, HistoryRetention::forever);
    ASSERT_EQ(capped.size(), 5000u);
    EXPECT_EQ(capped.front().id, "5000");
    EXPECT_EQ(capped.back().id, "1"); // "0", the oldest, is dropped
    many.pop_back();
    EXPECT_EQ(retained(many, moment, HistoryRetention::forever).size(), 5000u);
}

TEST(HistoryRetention, labelsAndWindows) {
    EXPECT_EQ(label(HistoryRetention::off), "Don't keep");
    EXPECT_EQ(label(HistoryRetention::day), "24 hours");
    EXPECT_EQ(label(HistoryRetention::week), "7 days");
    EXPECT_EQ(label(HistoryRetention::month), "30 days");
    EXPECT_EQ(label(HistoryRetention::forever), "Forever");
    EXPECT_EQ(window(HistoryRetention::week), seconds(604800));
    EXPECT_EQ(window(HistoryRetention::forever), std::nullopt);
}

TEST(DictationSettingsSection, readsTheOlderSwitchAndWritesOnlyTheFourKeys) {
    const auto legacy = DictationSettings::fromJson(Json::parse(R"({"keepHistory": false})"));
    EXPECT_EQ(legacy, (DictationSettings{HistoryRetention::off, NothingFocusedBehavior::saveNote, true, false}));
    EXPECT_EQ(DictationSettings::fromJson(Json::parse(R"({"keepHistory": true})")).history, HistoryRetention::month);
    EXPECT_EQ(DictationSettings::fromJson(Json::parse(R"({"history": null, "keepHistory": false})")).history,
              HistoryRetention::off);
    EXPECT_EQ(DictationSettings::fromJson(Json::parse(R"({"history": "week", "keepHistory": false})")).history,
              HistoryRetention::week);
    EXPECT_EQ(legacy.toJson(), Json::parse(R"({"history": "off", "whenNothingFocused": "save-note",
                                               "keepVoiceNoteAudio": true, "keepDictationAudio": false})"));
    for (const char* bad : {R"({"history": "year"})", R"({"history": 30})", R"({"whenNothingFocused": "type"})",
                            R"({"keepDictationAudio": "yes"})"}) {
        EXPECT_THROW(DictationSettings::fromJson(Json::parse(bad)), std::exception) << bad;
    }
}

TEST(KeptLabel, saysWhereTheWordsWent) {
    const struct {
        Kept kept;
        std::optional<std::string> app;
        std::optional<SaveReason> reason;
        std::string label;
    } cases[] = {
        {Kept::pasted, "Notes", std::nullopt, "Notes"},
        {Kept::pasted, std::nullopt, std::nullopt, "Pasted"},
        {Kept::copied, std::nullopt, std::nullopt, "Copied"},
        {Kept::copied, "Notes", std::nullopt, "Notes · Copied"},
        {Kept::voiceNote, "Notes", std::nullopt, "Voice note"},
        {Kept::voiceNote, "Notes", SaveReason::recovered, "Recovered dictation"},
        {Kept::voiceNote, "Notes", SaveReason::secureField, "Notes · Password field: not pasted"},
        {Kept::pasted, std::nullopt, SaveReason::screenLocked, "Screen locked: not pasted"},
        {Kept::copied, "Mail", SaveReason::asleep, "Mail · The computer went to sleep"},
    };
    for (const auto& testCase : cases) {
        Entry entry{.id = "1", .date = moment, .text = "t", .kept = testCase.kept, .app = testCase.app,
                    .reason = testCase.reason};
        EXPECT_EQ(keptLabel(entry), testCase.label);
    }
}

} // namespace
} // namespace tovrin
