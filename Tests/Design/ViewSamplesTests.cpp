#include "OrvelCore/Design/LongSamples.hpp"
#include "OrvelCore/Design/SceneSamples.hpp"

#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

Date utc(const char* text) { return *parseISO8601(text); }

std::string contents(const fs::path& file) {
    std::ifstream stream(file);
    return {std::istreambuf_iterator<char>(stream), {}};
}

class ViewSamples : public ::testing::Test {
protected:
    TemporaryFolder folder;
    RecordingLibrary library{folder / "recordings"};
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createTimeZone("Europe/Madrid")};
    Date now = utc("2026-06-10T15:00:00Z");
};

TEST_F(ViewSamples, theLongSamplesAreAScreenAndAnAudioRecordingWithTheirNotesAndMedia) {
    std::ofstream(folder / "audio.m4a") << "audio";
    // A video made for the length asked, named by it: the screen sample carries the one as long
    // as its record, so that its player does not end after a second.
    std::vector<double> asked;
    const auto videoOfLength = [&](double seconds) -> std::optional<fs::path> {
        asked.push_back(seconds);
        const fs::path file = folder / ("video-" + std::to_string(std::lround(seconds)) + ".mp4");
        std::ofstream(file) << "video of " << std::lround(seconds) << " s";
        return file;
    };
    const auto written = writeLongSamples(library, {videoOfLength, folder / "audio.m4a"}, now, *zone);
    EXPECT_EQ(asked, std::vector<double>{LongSampleData::screenDuration});
    ASSERT_TRUE(written);
    EXPECT_NE(written->screenID, written->audioID);

    const auto records = library.all();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& record : records) {
        SCOPED_TRACE(record.id);
        const bool audio = record.id == written->audioID;
        EXPECT_EQ(record.kind, audio ? RecordingInfo::Kind::audio : RecordingInfo::Kind::screen);
        EXPECT_EQ(record.summary, RecordingInfo::Stage::done);
        EXPECT_EQ(record.transcript, RecordingInfo::Stage::done);
        EXPECT_FALSE(record.shared);
        EXPECT_EQ(contents(library.file(record.id, record.videoFile)), audio ? "audio" : "video of 1935 s");
        EXPECT_EQ(record.duration, audio ? LongSampleData::audioDuration : LongSampleData::screenDuration);
        EXPECT_EQ(contents(library.file(record.id, "summary.md")),
                  audio ? LongSampleData::audioNotes() : LongSampleData::screenNotes());
        // Both started the day before, in the local calendar.
        EXPECT_EQ(iso8601String(record.createdAt).substr(0, 10), "2026-06-09");
    }
}

TEST_F(ViewSamples, withoutMediaTheLongSamplesAreStillWrittenAndTheirRelativesFormOneSeries) {
    const auto written = writeLongSamples(library, {}, now, *zone);
    ASSERT_TRUE(written);
    writeRelatedSamples(library, {}, now, *zone);
    const auto records = library.all();
    ASSERT_EQ(records.size(), 5u);
    int series = 0;
    for (const auto& record : records) {
        EXPECT_FALSE(fs::exists(library.file(record.id, record.videoFile.empty() ? "none" : record.videoFile)));
        if (record.title.rfind(LongSampleData::audioTitle, 0) == 0) ++series;
    }
    EXPECT_EQ(series, 4) << "the audio sample and its three earlier calls share the title";
}

TEST_F(ViewSamples, aLibraryThatCannotBeWrittenGivesNoLongSamples) {
    std::ofstream(folder / "blocked") << "a file where the library folder would be";
    const RecordingLibrary blocked{folder / "blocked"};
    EXPECT_FALSE(writeLongSamples(blocked, {}, now, *zone));
}

TEST(EvidenceCardItem, isTheFirstTaskOfTheAudioNotesAtTwoMinutesTen) {
    const std::string notes = LongSampleData::audioNotes();
    const auto items = EvidenceItem::items(notes);
    const auto item = evidenceCardItem(notes, items);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, "Send the studio the list of mobile screens for the second quarter");
    EXPECT_EQ(item->time, 130);

    // The four tasks of the meeting template's note, at their moments.
    const auto tasks = SummaryDocument::taskSections(SummaryDocument::parse(notes).sections);
    ASSERT_EQ(tasks.size(), 4u);
    const double times[] = {130, 200, 305, 400};
    for (std::size_t index = 0; index < tasks.size(); ++index) EXPECT_EQ(tasks[index].first.time, times[index]);
}

TEST(EvidenceCardItem, isNoneWithoutATaskOrWithoutAMatchingItem) {
    struct Case {
        const char* name;
        std::string notes;
        std::vector<EvidenceItem> items;
    };
    const Case cases[] = {
        {"no tasks", "# Call\n\n## Summary\nNothing to do.\n", EvidenceItem::items("## Tasks\n1. Other [1:00]\n")},
        {"the items do not hold the task", LongSampleData::audioNotes(),
         EvidenceItem::items("## Tasks\n1. Something else entirely [2:10]\n")},
        {"no items at all", LongSampleData::audioNotes(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(evidenceCardItem(c.notes, c.items));
    }
}

TEST(ProcessingSample, thePartialNotesStopMidSentenceAndTheRecordIsStillBeingSummarised) {
    const std::string notes = ProcessingSample::partialNotes();
    EXPECT_EQ(notes.size(), 286u);
    EXPECT_TRUE(notes.ends_with("fill the"));
    EXPECT_EQ(notes.rfind("# Checkout flow fixes on mobile\n\n## Summary\n", 0), 0u);

    const auto segments = ProcessingSample::segments();
    ASSERT_EQ(segments.size(), 5u);
    double end = 0;
    for (const auto& segment : segments) {
        EXPECT_GT(segment.start, end);
        EXPECT_GT(segment.end, segment.start);
        EXPECT_FALSE(segment.speaker);
        end = segment.end;
    }

    TemporaryFolder folder;
    const RecordingLibrary library{folder / "recordings"};
    const RecordingInfo info = ProcessingSample::create(library, utc("2026-06-10T15:00:00Z"));
    EXPECT_EQ(info.kind, RecordingInfo::Kind::screen);
    EXPECT_EQ(info.title, "Checkout flow notes");
    EXPECT_EQ(info.duration, 312);
    EXPECT_TRUE(info.hasMicrophone);
    EXPECT_EQ(info.transcript, RecordingInfo::Stage::done);
    EXPECT_EQ(info.summary, RecordingInfo::Stage::running);
    EXPECT_TRUE(fs::is_directory(library.folder(info.id)));
}

TEST(SampleAskTurn, asksForTheWeeksTasksAndCitesTheGivenRecordingsInOrder) {
    const auto sources = askSources({"B", "A", "C"});
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0], OpenRecording::mine("B"));
    EXPECT_EQ(sources[2], OpenRecording::mine("C"));
    const AskModel::Turn turn = sampleAskTurn(sources);
    EXPECT_EQ(turn.question, "What tasks came up this week?");
    EXPECT_EQ(turn.sources, sources);
    ASSERT_TRUE(turn.answer);
    EXPECT_FALSE(turn.failed);
    int tasks = 0;
    for (int n = 1; n <= 9; ++n)
        if (turn.answer->find("\n" + std::to_string(n) + ". ") != std::string::npos) ++tasks;
    EXPECT_EQ(tasks, 6);
    EXPECT_NE(turn.answer->find("[R1 "), std::string::npos);
}

TEST(SeedDictations, fillsTheHistoryAndMakesTheVoiceNoteItNames) {
    TemporaryFolder folder;
    const RecordingLibrary library{folder / "recordings"};
    const Date now = utc("2026-06-10T15:00:00Z");
    DictationHistory history(folder / "dictations.json", folder / "dictation-audio",
                             [] { return HistoryRetention::month; }, [now] { return now; });
    std::ofstream(folder / "note.m4a") << "sound";
    const auto noteID = seedDictations(library, history, now, folder / "note.m4a");
    ASSERT_TRUE(noteID);

    const auto records = library.all();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].id, *noteID);
    EXPECT_EQ(records[0].kind, RecordingInfo::Kind::voiceNote);
    EXPECT_EQ(contents(library.file(*noteID, records[0].videoFile)), "sound");

    const auto entries = history.entries(now);
    EXPECT_EQ(entries.size(), 6u);
    int notes = 0;
    for (const auto& entry : entries) {
        EXPECT_LE(entry.date, now);
        if (entry.kept == FinishedDictation::Kept::voiceNote) {
            ++notes;
            EXPECT_EQ(entry.noteID, noteID);
        }
    }
    EXPECT_EQ(notes, 1);
}

TEST(SeedDictations, withoutALibraryTheDictationsAreStillWrittenButNoVoiceNote) {
    TemporaryFolder folder;
    std::ofstream(folder / "blocked") << "not a folder";
    const RecordingLibrary library{folder / "blocked"};
    const Date now = utc("2026-06-10T15:00:00Z");
    DictationHistory history(folder / "dictations.json", folder / "dictation-audio",
                             [] { return HistoryRetention::month; }, [now] { return now; });
    EXPECT_FALSE(seedDictations(library, history, now, std::nullopt));
    const auto entries = history.entries(now);
    EXPECT_EQ(entries.size(), 5u);
    for (const auto& entry : entries) EXPECT_NE(entry.kept, FinishedDictation::Kept::voiceNote);
}

} // namespace
} // namespace tovrin
