#include "PeerCommand.hpp"

#include "Support/ChildProcess.hpp"

#include <gtest/gtest.h>

#include <chrono>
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

#ifdef TOVRIN_WHISPER_BENCH
// The memory line names the peer's command with its placeholders, which once made the
// benchmark replace "{model}" by "{model}" without end.
TEST(PeerCommand, theEngineBenchmarkWithAPeerComesToItsEnd) {
    const auto result = ChildProcess::run(TOVRIN_WHISPER_BENCH,
                                          {"-s", "tiny", "-t", "2", "-d", "1", "-p", "true {model} {audio} {threads}"},
                                          {}, std::chrono::minutes(4));
    ASSERT_EQ(result.exitCode, 0) << "signal " << result.signal << "\n" << result.output << result.error;
    EXPECT_NE(result.output.find("peer `true {model} {audio} 2`"), std::string::npos) << result.output;
}
#endif

} // namespace
} // namespace tovrin
