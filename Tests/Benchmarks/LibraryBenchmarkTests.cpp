#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace tovrin {
namespace {

#ifdef TOVRIN_RECORDINGS_HOME_BENCH
// The home benchmark hands `cat` every notes and transcript file of its library at once. Under
// a deep temporary folder (scripts/test-env's, at 10,000 recordings) their absolute paths once
// outgrew the kernel's room for a program's arguments, and the benchmark ended at "cannot
// start cat" before printing any figure.
TEST(LibraryBenchmarks, theHomeBenchmarkComesToItsEndUnderADeepTemporaryFolder) {
    TemporaryFolder folder;
    std::filesystem::path deep = folder.path();
    while (deep.string().size() < 3000)
        deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    const auto result = ChildProcess::run(TOVRIN_RECORDINGS_HOME_BENCH, {"500"},
                                          {{"TMPDIR", deep.string()}, {"QT_QPA_PLATFORM", "offscreen"}},
                                          std::chrono::minutes(4));
    ASSERT_EQ(result.exitCode, 0) << "signal " << result.signal << "\n" << result.output << result.error;
    EXPECT_NE(result.output.find("cold search draw / cat"), std::string::npos) << result.output;
}
#endif

} // namespace
} // namespace tovrin
