#include "OrvelCore/Design/SampleData.hpp"

#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <fstream>
#include <memory>
#include <set>

#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<icu::TimeZone> zoneNamed(const char* name) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
}

Date utc(const char* text) { return *parseISO8601(text); }

TEST(SampleData, startsFollowTheLocalCalendarAcrossClockChanges) {
    struct Case {
        const char* name;
        const char* zone;
        const char* now;
        std::int64_t daysAgo;
        int hour;
        int minute;
        const char* start;
    };
    const Case cases[] = {
        {"an ordinary day", "Europe/Berlin", "2026-06-10T15:00:00Z", 0, 9, 30, "2026-06-10T07:30:00Z"},
        {"days back are calendar days, not 24 hours, over a change", "Europe/Berlin", "2026-03-30T10:00:00Z", 2, 12,
         0, "2026-03-28T11:00:00Z"},
        {"a skipped time becomes the next that exists", "Europe/Berlin", "2026-03-29T12:00:00Z", 0, 2, 30,
         "2026-03-29T01:00:00Z"},
        {"a repeated time is its first pass", "Europe/Berlin", "2026-10-25T12:00:00Z", 0, 2, 30,
         "2026-10-25T00:30:00Z"},
        {"the day is the local one, not UTC's", "Pacific/Auckland", "2026-06-10T13:00:00Z", 0, 8, 15,
         "2026-06-10T20:15:00Z"},
        {"back over a month's end", "America/New_York", "2026-03-02T15:00:00Z", 4, 16, 45, "2026-02-26T21:45:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto zone = zoneNamed(c.zone);
        EXPECT_EQ(iso8601String(SampleData::sampleStart(*zone, utc(c.now), c.daysAgo, c.hour, c.minute)), c.start);
    }
}

TEST(SampleData, theListIsSevenValidSamplesOverTheLastFiveDays) {
    const auto samples = SampleData::samples();
    ASSERT_EQ(samples.size(), 7u);
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.title);
        EXPECT_GE(sample.daysAgo, 0);
        EXPECT_LE(sample.daysAgo, 4);
        EXPECT_TRUE(sample.hour >= 0 && sample.hour < 24 && sample.minute >= 0 && sample.minute < 60);
        EXPECT_TRUE(sample.summaryText.empty() || sample.summary == RecordingInfo::Stage::done);
        EXPECT_TRUE(sample.transcriptText.empty() || sample.transcript == RecordingInfo::Stage::done);
        EXPECT_TRUE(sample.summaryText.empty() || sample.summaryText.rfind("# " + sample.title + "\n", 0) == 0);
    }
}

class SampleLibrary : public ::testing::Test {
protected:
    std::string read(const std::string& id, const std::string& name) {
        std::ifstream file(library.file(id, name));
        return {std::istreambuf_iterator<char>(file), {}};
    }

    TemporaryFolder folder;
    RecordingLibrary library{folder / "recordings"};
    std::unique_ptr<icu::TimeZone> zone = zoneNamed("Europe/Berlin");
    Date now = utc("2026-06-10T15:00:00Z");
};

// The detail shows its media's own length: each sample's video is one as long as its record
// says, never one video of another length for all of them.
TEST_F(SampleLibrary, eachSamplesVideoLastsWhatItsRecordSays) {
    std::map<long, int> asked;
    const auto result = writeSampleLibrary(
        library,
        [&](double seconds) -> std::optional<std::filesystem::path> {
            const long length = std::lround(seconds);
            ++asked[length];
            const auto file = folder / ("video-" + std::to_string(length) + ".mp4");
            std::ofstream(file) << length;
            return file;
        },
        now, *zone);
    ASSERT_FALSE(result.featuredID.empty());
    for (const auto& record : library.all()) {
        SCOPED_TRACE(record.title);
        EXPECT_EQ(read(record.id, record.videoFile), std::to_string(std::lround(record.duration)));
    }
    EXPECT_EQ(read(result.featuredID, library.load(result.featuredID)->videoFile), "1264") << "the 21-minute sample";
    EXPECT_EQ(asked.size(), SampleData::samples().size());
}

TEST_F(SampleLibrary, everySampleBecomesARecordingWithItsFilesAndTheFeaturedOneItsSentTask) {
    std::ofstream(folder / "video.mp4") << "not really a video";
    const auto result = writeSampleLibrary(library, folder / "video.mp4", now, *zone);
    const auto all = library.all();
    ASSERT_EQ(all.size(), 7u);

    ASSERT_FALSE(result.featuredID.empty());
    const auto featured = library.load(result.featuredID);
    ASSERT_TRUE(featured);
    EXPECT_EQ(featured->title, SampleData::samples()[1].title);
    const auto sent = featured->sentTasks.at("Remove the phone field from the sign-up form");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (RecordingInfo::SentTask{.target = "Linear", .title = "PRO-214"}));

    std::vector<std::string> transcribed;
    for (const auto& record : all) {
        SCOPED_TRACE(record.id);
        EXPECT_EQ(record.width, 1440);
        EXPECT_EQ(record.height, 900);
        EXPECT_EQ(record.upload, RecordingInfo::Stage::done);
        EXPECT_EQ(read(record.id, record.videoFile), "not really a video");
        EXPECT_EQ(record.summaryEngine.has_value(), record.summary == RecordingInfo::Stage::done);
        EXPECT_EQ(std::filesystem::exists(library.file(record.id, "summary.md")),
                  record.summary == RecordingInfo::Stage::done);
        if (record.transcript == RecordingInfo::Stage::done) transcribed.push_back(record.id);
    }
    EXPECT_EQ(result.transcribedIDs, transcribed);
    EXPECT_EQ(read(result.featuredID, "summary.md"), SampleData::samples()[1].summaryText);
}

TEST_F(SampleLibrary, aSecondWriteAtTheSameTimesGetsNumberedFolders) {
    writeSampleLibrary(library, std::nullopt, now, *zone);
    const auto second = writeSampleLibrary(library, std::nullopt, now, *zone);
    ASSERT_EQ(library.all().size(), 14u);
    EXPECT_EQ(second.featuredID.substr(second.featuredID.size() - 2), " 2");
    // Without a video the records are still written.
    EXPECT_FALSE(std::filesystem::exists(library.file(second.featuredID, library.load(second.featuredID)->videoFile)));
}

TEST_F(SampleLibrary, sampleWithoutSourceOrTitleKeepsThemAbsentOrEmpty) {
    writeSampleLibrary(library, std::nullopt, now, *zone);
    std::set<std::string> titles;
    bool sawNoSource = false;
    for (const auto& record : library.all()) {
        titles.insert(record.title);
        if (!record.source) {
            sawNoSource = true;
            EXPECT_FALSE(record.sourceBundleID.has_value());
        }
    }
    EXPECT_TRUE(titles.contains(""));
    EXPECT_TRUE(sawNoSource);
}

TEST_F(SampleLibrary, aLibraryThatCannotBeMadeGivesNoRecordings) {
    std::ofstream(folder / "recordings") << "a file where the folder should be";
    const auto result = writeSampleLibrary(library, std::nullopt, now, *zone);
    EXPECT_TRUE(result.featuredID.empty());
    EXPECT_TRUE(result.transcribedIDs.empty());
}

TEST(SampleData, onlySharedRecordsAreKept) {
    RecordingInfo mine, shared;
    mine.id = "mine";
    shared.id = "shared";
    shared.shared = true;
    const auto kept = sharedSamples({mine, shared, mine});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, "shared");
}

} // namespace
} // namespace tovrin
