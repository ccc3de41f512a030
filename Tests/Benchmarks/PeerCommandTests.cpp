#include "PeerCommand.hpp"

#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace tovrin {
namespace {

using bench::expandPeerCommand;

const std::vector<bench::Placeholder> placeholders = {
    {"{model}", "/m.bin"}, {"{audio}", "/a.wav"}, {"{threads}", "8"}};

TEST(PeerCommand, placeholdersAreReplacedOnceWhereverTheCommandHasThem) {
    struct Case {
        const char* name;
        std::string command;
        std::vector<bench::Placeholder> placeholders;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"each once", "cli -m {model} -f {audio} -t {threads}", placeholders,
         {"cli", "-m", "/m.bin", "-f", "/a.wav", "-t", "8"}},
        {"inside a word", "--model={model},{model}", placeholders, {"--model=/m.bin,/m.bin"}},
        {"a value that is its own name", "cli {model} {audio}", {{"{model}", "{model}"}, {"{audio}", "{audio}"}},
         {"cli", "{model}", "{audio}"}},
        {"a value holding another's name", "cli {model} {audio}", {{"{model}", "{audio}"}, {"{audio}", "/a.wav"}},
         {"cli", "{audio}", "/a.wav"}},
        {"a value that grows its name", "{model}", {{"{model}", "x{model}x"}}, {"x{model}x"}},
        {"an unknown placeholder stays", "cli {lang}", placeholders, {"cli", "{lang}"}},
        {"an unclosed brace stays", "cli {model", placeholders, {"cli", "{model"}},
        {"spaces split the command", "  cli   {threads}  ", placeholders, {"cli", "8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expandPeerCommand(c.command, c.placeholders), c.expected);
    }
}

TEST(PeerCommand, aPeersWorkIsReadFromItsOwnCountsOrShownAsItPrintedIt) {
    const std::string timings = "[00:00:00.000 --> 00:00:30.000]   some text\n"
                                "whisper_print_timings:     load time =    40.10 ms\n"
                                "whisper_print_timings:     fallbacks =  20 p /   5 h\n"
                                "whisper_print_timings:      mel time =    60.00 ms\n"
                                "whisper_print_timings:   sample time =  1200.00 ms /  5302 runs (    0.23 ms per run)\n"
                                "whisper_print_timings:   encode time =  9000.00 ms /     9 runs ( 1000.00 ms per run)\n"
                                "whisper_print_timings:   decode time =     0.00 ms /     1 runs (    0.00 ms per run)\n"
                                "whisper_print_timings:    total time = 66000.00 ms\n";
    const struct {
        const char* name;
        std::string output;
        std::string expected;
    } cases[] = {
        {"whisper-cli's timing lines", timings,
         "fallbacks 20 p / 5 h (25 in all), sample 5302 runs, encode 9 runs, decode 1 runs"},
        {"no counts", "done\n\n", "printed no counts of its work; its last line: done"},
        {"whisper-cli 1.9's stages", "whisper_print_timings:     fallbacks =   0 p /   1 h\n"
                                     "whisper_print_timings:   sample time =    87.87 ms /     1 runs (   87.87 ms per run)\n"
                                     "whisper_print_timings:   encode time =  1855.86 ms /     2 runs (  927.93 ms per run)\n"
                                     "whisper_print_timings:   decode time =  1673.73 ms /   223 runs (    7.51 ms per run)\n"
                                     "whisper_print_timings:   batchd time =     0.00 ms /     1 runs (    0.00 ms per run)\n"
                                     "whisper_print_timings:   prompt time =  1600.90 ms /   222 runs (    7.21 ms per run)\n",
         "fallbacks 0 p / 1 h (1 in all), sample 1 runs, encode 2 runs, decode 223 runs, batchd 1 runs, prompt 222 runs"},
        {"nothing", "", "printed nothing of its work"},
        {"a time without runs is no count", "total time = 5 ms\n", "printed no counts of its work; its last line: total time = 5 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bench::describePeerWork(c.output), c.expected);
    }
    EXPECT_EQ(bench::peerEncoderWindows(timings), 9);
    EXPECT_EQ(bench::peerEncoderWindows("whisper_print_timings:   sample time =  1.00 ms /   448 runs\n"), std::nullopt);
    EXPECT_EQ(bench::peerEncoderWindows("done\n"), std::nullopt);
}

#ifdef TOVRIN_WHISPER_BENCH
// The memory line names the peer's command with its placeholders, which once made the
// benchmark replace "{model}" by "{model}" without end.
TEST(PeerCommand, theEngineBenchmarkWithAPeerComesToItsEnd) {
    const auto result = ChildProcess::run(TOVRIN_WHISPER_BENCH,
                                          {"-s", "tiny", "-t", "2", "-d", "1", "-p", "true {model} {audio} {threads}"},
                                          {}, std::chrono::minutes(4));
    ASSERT_EQ(result.exitCode, 0) << "signal " << result.signal << "\n" << result.output << result.error;
    EXPECT_NE(result.output.find("peer `true {model} {audio} 2`"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("work: ours 1 encoder windows, "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("work: peer printed nothing of its work"), std::string::npos) << result.output;
}

// Each side's decode is printed beside the figures: ours from the engine's counts, the peer's
// from what it printed; without the fallback on our side, ours repeats no window.
TEST(PeerCommand, theEngineBenchmarkPrintsBothSidesWork) {
    TemporaryFolder folder;
    const auto peer = folder.path() / "peer.sh";
    std::ofstream(peer) << "echo 'whisper_print_timings:     fallbacks =   0 p /   2 h' >&2\n"
                           "echo 'whisper_print_timings:   sample time =  1.00 ms /   448 runs (0.01 ms per run)' >&2\n";
    const auto result = ChildProcess::run(
        TOVRIN_WHISPER_BENCH, {"-s", "tiny", "-t", "2", "-d", "1", "-nf", "-p", "sh " + peer.string() + " {model} {audio}"},
        {}, std::chrono::minutes(4));
    ASSERT_EQ(result.exitCode, 0) << "signal " << result.signal << "\n" << result.output << result.error;
    EXPECT_NE(result.output.find("compared: ours greedy, no temperature fallback,"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(", 0 temperature fallbacks\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("work: peer fallbacks 0 p / 2 h (2 in all), sample 448 runs\n"), std::string::npos)
        << result.output;
}

// With random weights each engine moves through the audio by its own timestamps, so the two
// sides may run different numbers of windows over the same audio: a ratio of such runs is no
// comparison, and the memory line gives none.
TEST(PeerCommand, theEngineBenchmarkGivesARatioOnlyOfTheSameWork) {
    const struct {
        const char* name;
        int peerWindows;
        const char* expected; // the end of the memory line
    } cases[] = {
        {"as many windows as ours", 1, R"(\(\d+\.\d s\), ours/theirs \d+\.\d\d memory, \d+\.\d\d time\n)"},
        {"more windows than ours", 3, R"(\(\d+\.\d s\), no ratio: different work \(ours 1 encoder windows, the peer's 3\)\n)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const auto peer = folder.path() / "peer.sh";
        std::ofstream(peer) << "echo 'whisper_print_timings:   encode time =  9.00 ms /   " << c.peerWindows
                            << " runs (9.00 ms per run)' >&2\n";
        const auto result = ChildProcess::run(
            TOVRIN_WHISPER_BENCH, {"-s", "tiny", "-t", "2", "-d", "1", "-nf", "-p", "sh " + peer.string() + " {model}"},
            {}, std::chrono::minutes(4));
        ASSERT_EQ(result.exitCode, 0) << "signal " << result.signal << "\n" << result.output << result.error;
        EXPECT_TRUE(std::regex_search(result.output, std::regex(c.expected))) << result.output;
    }
}
#endif

} // namespace
} // namespace tovrin
