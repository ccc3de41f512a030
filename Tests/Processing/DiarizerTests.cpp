#include "OrvelCore/Processing/Diarizer.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "Support/EnvironmentMap.hpp"
#include "Support/FakeDiarizationEngine.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

class DiarizerTest : public testing::Test {
protected:
    TemporaryFolder home;
    FakeDiarizationEngineFactory factory;
    std::filesystem::path appSupport = home / "data/tovrin";

    Paths::Environment environment() {
        return environmentOf({{"HOME", home.path().string()}, {"XDG_DATA_HOME", (home / "data").string()}});
    }
};

// A channel handed over in buffers of `size` samples.
SampleFeed fed(const std::vector<float>& samples, std::size_t size) {
    return [&samples, size](const SampleSink& sink) {
        for (std::size_t start = 0; start < samples.size(); start += size)
            sink(std::span<const float>(samples).subspan(start, std::min(size, samples.size() - start)));
    };
}

TEST_F(DiarizerTest, neverDiarizesTwoSecondsOrLess) {
    Diarizer diarizer(factory, environment());
    const std::vector<float> twoSeconds(32000, 0.1f);
    EXPECT_TRUE(diarizer.diarize(twoSeconds).empty());
    EXPECT_TRUE(diarizer.diarize(fed(twoSeconds, 1000)).empty());
    EXPECT_TRUE(diarizer.diarize(fed({}, 1000)).empty());
    EXPECT_EQ(factory.built, 0);
    EXPECT_FALSE(std::filesystem::exists(appSupport));
}

TEST_F(DiarizerTest, handsAFedChannelWholeToTheEngine) {
    factory.engine->result.segments = {{1.0f, 2.0f, 1}};
    Diarizer diarizer(factory, environment());
    for (const std::size_t size : {1000u, 32000u, 32001u, 50000u}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(diarizer.diarize(fed(std::vector<float>(32001, 0.1f), size)),
                  (std::vector<VoiceTurn>{{1.0, 2.0, 1}}));
        EXPECT_EQ(factory.engine->samplesSeen, 32001u);
    }
    EXPECT_EQ(factory.built, 4);
}

TEST_F(DiarizerTest, turnsNumberedSegmentsIntoVoiceTurnsInTheEnginesOrder) {
    factory.engine->result.segments = {{5.5f, 7.25f, 2}, {0.0f, 1.0f, std::nullopt}, {1.0f, 5.5f, 1}};
    Diarizer diarizer(factory, environment());
    const auto turns = diarizer.diarize(std::vector<float>(32001, 0.1f));
    EXPECT_EQ(turns, (std::vector<VoiceTurn>{{5.5, 7.25, 2}, {1.0, 5.5, 1}}));
    EXPECT_EQ(factory.engine->samplesSeen, 32001u);
    EXPECT_EQ(factory.configuration.baseFolder, appSupport);
    EXPECT_EQ(factory.configuration.segmentationWorkers, 4);
    EXPECT_TRUE(factory.configuration.fullRedundancy);
    EXPECT_FALSE(factory.configuration.loadOnBuild);
    EXPECT_EQ(std::filesystem::status(appSupport).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(factory.engine->waitForUnload());
}

TEST_F(DiarizerTest, unloadsAfterAFailedRunAndPassesTheFailureOn) {
    factory.engine->fails = true;
    Diarizer diarizer(factory, environment());
    EXPECT_THROW(diarizer.diarize(std::vector<float>(40000, 0.1f)), DiarizationError);
    EXPECT_TRUE(factory.engine->waitForUnload());
}

TEST_F(DiarizerTest, failsWhenTheEngineCannotBeBuiltOrTheFolderMade) {
    factory.fails = true;
    EXPECT_THROW(Diarizer(factory, environment()).diarize(std::vector<float>(40000, 0.1f)), DiarizationError);

    factory.fails = false;
    std::filesystem::remove_all(appSupport);
    { std::ofstream blocker(appSupport); }
    EXPECT_THROW(Diarizer(factory, environment()).diarize(std::vector<float>(40000, 0.1f)), PathError);
    EXPECT_EQ(factory.built, 0);
}

} // namespace
} // namespace tovrin
