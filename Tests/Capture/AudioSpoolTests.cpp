#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "OrvelCore/Capture/AudioSpool.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::vector<float> ramp(std::size_t count, float start = 0) {
    std::vector<float> samples(count);
    for (std::size_t index = 0; index < count; ++index)
        samples[index] = start + 0.0001f * static_cast<float>(index % 9000);
    return samples;
}

void writeBytes(const fs::path& file, std::size_t count) {
    std::ofstream out(file, std::ios::binary);
    for (std::size_t index = 0; index < count; ++index)
        out.put(static_cast<char>(index));
}

TEST(AudioSpool, namesTheFileAfterTheRoundedMillisecondAndARandomTag) {
    TemporaryFolder folder;
    const Date date = Date(std::chrono::microseconds(1'700'000'000'123'600LL));
    auto spool = AudioSpool::create(folder / "dictation-spool", date);
    ASSERT_TRUE(spool);
    const std::string name = spool->url().filename().string();
    ASSERT_EQ(name.size(), std::string("dictation-1700000000124-ABCDEF12.f32").size());
    EXPECT_TRUE(name.starts_with("dictation-1700000000124-"));
    EXPECT_TRUE(name.ends_with(".f32"));
    for (char c : name.substr(24, 8))
        EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << name;
    spool->flush();

    struct stat status {};
    ASSERT_EQ(::stat(spool->url().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder / "dictation-spool").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    auto second = AudioSpool::create(folder / "dictation-spool", date);
    EXPECT_NE(second->url(), spool->url());
    second->flush();
}

TEST(AudioSpool, handsOverOneSecondChunksAndFlushesTheRest) {
    TemporaryFolder folder;
    auto spool = AudioSpool::create(folder.path());
    ASSERT_TRUE(spool);
    const auto first = ramp(15999);
    spool->append(first);
    EXPECT_EQ(fs::file_size(spool->url()), 0u);
    spool->append(std::vector<float>{0.5f});
    // The chunk is written in the background; a flush waits for it.
    const auto rest = ramp(8000, 0.25f);
    spool->append(rest);
    spool->flush();
    EXPECT_EQ(fs::file_size(spool->url()), 96000u);

    std::vector<float> expected = first;
    expected.push_back(0.5f);
    expected.insert(expected.end(), rest.begin(), rest.end());
    const auto samples = AudioSpool::samples(spool->url());
    ASSERT_EQ(samples.size(), 24000u);
    EXPECT_EQ(std::memcmp(samples.data(), expected.data(), samples.size() * sizeof(float)), 0);

    // After the flush nothing more reaches the file.
    spool->append(ramp(20000));
    spool->flush();
    EXPECT_EQ(fs::file_size(spool->url()), 96000u);
}

TEST(AudioSpool, aClosedSpoolFinishesItsFileInTheBackgroundAndWaitsForItWhenItGoes) {
    TemporaryFolder folder;
    auto spool = AudioSpool::create(folder.path());
    ASSERT_TRUE(spool);
    const auto samples = ramp(16000 * AudioSpool::synchronisePeriod + 4000);
    spool->append(samples);
    spool->close();
    spool->append(ramp(20000)); // after the close: never written
    const fs::path file = spool->url();
    spool.reset();

    const auto written = AudioSpool::samples(file);
    ASSERT_EQ(written.size(), samples.size());
    EXPECT_EQ(std::memcmp(written.data(), samples.data(), samples.size() * sizeof(float)), 0);
}

TEST(AudioSpool, aSpoolWithoutSamplesLeavesAnEmptyFile) {
    TemporaryFolder folder;
    auto spool = AudioSpool::create(folder.path());
    ASSERT_TRUE(spool);
    spool->append({});
    spool->flush();
    EXPECT_EQ(fs::file_size(spool->url()), 0u);
    EXPECT_TRUE(AudioSpool::samples(spool->url()).empty());
}

TEST(AudioSpool, readsWholeSamplesOnly) {
    TemporaryFolder folder;
    writeBytes(folder / "ten.f32", 10);
    EXPECT_EQ(AudioSpool::samples(folder / "ten.f32").size(), 2u);
    EXPECT_TRUE(AudioSpool::samples(folder / "missing.f32").empty());
}

TEST(AudioSpool, listsLeftoversOldestFirstAndIgnoresOtherFiles) {
    TemporaryFolder folder;
    for (const char* name : {"dictation-2000-AAAAAAAA.f32", "dictation-1000-BBBBBBBB.f32", "dictation-x.f32",
                             "dictation-1500-CCCCCCCC.wav", "notes.txt"}) {
        writeBytes(folder / name, 4);
    }
    const auto leftovers = AudioSpool::leftovers(folder.path());
    ASSERT_EQ(leftovers.size(), 3u);
    EXPECT_EQ(leftovers[0].filename(), "dictation-x.f32");
    EXPECT_EQ(leftovers[1].filename(), "dictation-1000-BBBBBBBB.f32");
    EXPECT_EQ(leftovers[2].filename(), "dictation-2000-AAAAAAAA.f32");
    EXPECT_TRUE(AudioSpool::leftovers(folder / "missing").empty());
}

TEST(AudioSpool, readsTheDateOutOfAName) {
    struct Case {
        const char* name;
        std::optional<Date> expected;
    };
    const Case cases[] = {
        {"dictation-1700000000123-ABCDEF12.f32", Date(std::chrono::milliseconds(1700000000123LL))},
        {"dictation-1000.f32", Date(std::chrono::seconds(1))},
        {"dictation--1000-X.f32", Date(std::chrono::seconds(1))}, // empty fields are dropped
        {"dictation-.f32", std::nullopt},
        {"recording-1000-ABCDEF12.f32", std::nullopt},
        {"dictation-soon-ABCDEF12.f32", std::nullopt},
        {"dictation-12ab-ABCDEF12.f32", std::nullopt},
        {"dictation-1e300-ABCDEF12.f32", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AudioSpool::date(fs::path("/spool") / c.name), c.expected);
    }
}

// A password field's spool says so in its name, which the date, the listing and the
// recovery's attempt count read as before.
TEST(AudioSpool, aPasswordFieldsSpoolIsMarkedInItsName) {
    TemporaryFolder folder;
    const Date date = Date(std::chrono::milliseconds(1700000000123LL));
    auto spool = AudioSpool::create(folder.path(), date, true);
    ASSERT_TRUE(spool);
    spool->flush();
    const std::string name = spool->url().filename().string();
    EXPECT_TRUE(name.starts_with("dictation-1700000000123-")) << name;
    EXPECT_TRUE(name.ends_with("-secure.f32")) << name;
    EXPECT_EQ(AudioSpool::date(spool->url()), date);
    EXPECT_EQ(AudioSpool::leftovers(folder.path()), std::vector<fs::path>{spool->url()});

    const std::pair<const char*, bool> cases[] = {
        {"dictation-1700000000123-ABCDEF12-secure.f32", true},
        {"dictation-1700000000123-ABCDEF12-secure-a2.f32", true}, // after two attempts of the recovery
        {"dictation-1700000000123-ABCDEF12.f32", false},
        {"dictation-1700000000123-ABCDEF12-a2.f32", false},
        {"dictation-secure.f32", false},
        {"dictation-1-secure.f32", false}, // the tag's place
        {"recording-1-ABCDEF12-secure.f32", false},
    };
    for (const auto& [file, secure] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(AudioSpool::isSecureField(fs::path("/spool") / file), secure);
    }
    auto plain = AudioSpool::create(folder.path(), date);
    ASSERT_TRUE(plain);
    plain->flush();
    EXPECT_FALSE(AudioSpool::isSecureField(plain->url()));
}

TEST(AudioSpool, aFileInThePlaceOfTheFolderGivesNoSpoolAndLeavesNothing) {
    TemporaryFolder folder;
    writeBytes(folder / "dictation-spool", 3);
    LogCapture log;
    EXPECT_FALSE(AudioSpool::create(folder / "dictation-spool"));
    EXPECT_TRUE(log.contains("dictation spool: cannot create: "));
    EXPECT_EQ(fs::file_size(folder / "dictation-spool"), 3u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace tovrin
