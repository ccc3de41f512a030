#include <gtest/gtest.h>

#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {
namespace {

using Entry = DictationHistory::Entry;
using Kept = FinishedDictation::Kept;

Date at(long long seconds) { return Date(std::chrono::seconds(seconds)); }

TEST(DictationHistoryFile, writesCompactObjectsWithTheOptionalKeysOnlyWhenPresent) {
    Entry bare{.id = "A", .date = at(1769850300), .text = "Buy milk", .kept = Kept::pasted};
    Entry full{.id = "B",
               .date = at(1769850301),
               .text = "a/b \"q\"",
               .kept = Kept::voiceNote,
               .app = "Notes",
               .noteID = "N1",
               .audioFile = "B.m4a",
               .reason = SaveReason::secureField};
    EXPECT_EQ(encodeDictationHistory({bare, full}),
              R"([{"id":"A","date":"2026-01-31T09:05:00Z","text":"Buy milk","kept":"pasted"},)"
              R"({"id":"B","date":"2026-01-31T09:05:01Z","text":"a\/b \"q\"","kept":"voice-note","app":"Notes",)"
              R"("noteID":"N1","audioFile":"B.m4a","reason":"secure-field"}])");
    EXPECT_EQ(decodeDictationHistory(encodeDictationHistory({bare, full})), (std::vector<Entry>{bare, full}));
    // An empty audio name is never written.
    Entry emptyAudio = bare;
    emptyAudio.audioFile = "";
    EXPECT_EQ(encodeDictationHistory({emptyAudio}), encodeDictationHistory({bare}));
}

TEST(DictationHistoryFile, readsLenientlyWhereAFaultCostsNothing) {
    const auto entries = decodeDictationHistory(
        R"([{"id":"1","date":"2026-01-31T09:05:00Z","text":"a","kept":"shredded","reason":"bored","extra":1},)"
        R"({"id":"2","date":"2026-01-31T09:05:00Z","text":"b","kept":7,"audioFile":""},)"
        R"({"id":"3","date":"2026-01-31T09:05:00Z","text":"c","kept":"copied","reason":"recovered","app":null}])");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kept, Kept::pasted);
    EXPECT_EQ(entries[0].reason, std::nullopt);
    EXPECT_EQ(entries[1].kept, Kept::pasted);
    EXPECT_EQ(entries[1].audioFile, std::nullopt);
    EXPECT_EQ(entries[2].kept, Kept::copied);
    EXPECT_EQ(entries[2].reason, SaveReason::recovered);
    EXPECT_EQ(entries[2].app, std::nullopt);
    EXPECT_TRUE(decodeDictationHistory("[]").empty());
}

TEST(DictationHistoryFile, aFileThatDoesNotDecodeWholeIsUnreadable) {
    const std::string good = R"({"id":"1","date":"2026-01-31T09:05:00Z","text":"a"})";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"zero bytes", ""},
        {"one object, not an array", good},
        {"an app number", "[" + good + R"(,{"date":"2026-01-31T09:05:00Z","text":"b","app":3}])"},
        {"no text", "[" + good + R"(,{"date":"2026-01-31T09:05:00Z"}])"},
        {"no date", R"([{"text":"b"}])"},
        {"a date that is no date", R"([{"date":"yesterday","text":"b"}])"},
        {"a numeric id", R"([{"id":5,"date":"2026-01-31T09:05:00Z","text":"b"}])"},
        {"a noteID array", R"([{"date":"2026-01-31T09:05:00Z","text":"b","noteID":[]}])"},
        {"an audioFile object", R"([{"date":"2026-01-31T09:05:00Z","text":"b","audioFile":{}}])"},
    };
    for (const auto& testCase : cases) {
        EXPECT_THROW(decodeDictationHistory(testCase.bytes), std::exception) << testCase.name;
    }
}

TEST(DictationHistoryFile, entriesWithoutIdsGetLegacyIdsMadeUnique) {
    const auto entries = decodeDictationHistory(R"([{"date":"2026-01-31T09:05:00Z","text":"Buy milk"},)"
                                                R"({"date":"2026-01-31T09:05:00Z","text":"Buy milk"},)"
                                                R"({"id":"X","date":"2026-01-31T09:05:00Z","text":"c"},)"
                                                R"({"id":"X","date":"2026-01-31T09:05:00Z","text":"d"},)"
                                                R"({"id":"X","date":"2026-01-31T09:05:00Z","text":"e"}])");
    ASSERT_EQ(entries.size(), 5u);
    // SHA-256 of "1769850300.0|Buy milk", first 8 bytes.
    EXPECT_EQ(entries[0].id, "legacy-8f3bf2323849e7e8");
    EXPECT_EQ(entries[1].id, "legacy-8f3bf2323849e7e8-2");
    EXPECT_EQ(entries[2].id, "X");
    EXPECT_EQ(entries[3].id, "X-2");
    EXPECT_EQ(entries[4].id, "X-3");
    EXPECT_EQ(entries[3].text, "d");
}

TEST(DictationHistoryFile, legacyIdsWriteFractionalSecondsInTheirShortestForm) {
    const Date fractional = at(1769850300) + std::chrono::milliseconds(250);
    // SHA-256 of "1769850300.25|Buy milk".
    EXPECT_EQ(Entry::legacyID(fractional, "Buy milk"), "legacy-df2e5ab420b777c8");
}

} // namespace
} // namespace tovrin
