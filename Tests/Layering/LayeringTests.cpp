#include "Layering/IncludeLayering.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "  " + line + "\n";
    return text;
}

TEST(Layering, theSourcesKeepTheAreaOrder) {
    const fs::path root = TOVRIN_SOURCE_DIR;
    const auto order = readAreaOrder(root / "Tests/Layering/AreaOrder.txt");
    ASSERT_FALSE(order.empty());
    const auto problems = layeringProblems(root / "Sources", order);
    EXPECT_TRUE(problems.empty()) << "The includes of Sources/ break the layering (the order is in "
                                     "Tests/Layering/AreaOrder.txt):\n"
                                  << joined(problems);
}

TEST(Layering, theOrderFileSkipsCommentsAndBlankLines) {
    TemporaryFolder folder;
    std::ofstream(folder / "order.txt") << "# lowest first\n\nFoundation\n  Capture \r\n# Recording\nRecording\n";
    EXPECT_EQ(readAreaOrder(folder / "order.txt"), (std::vector<std::string>{"Foundation", "Capture", "Recording"}));
    EXPECT_THROW(readAreaOrder(folder / "missing.txt"), std::runtime_error);
}

// Each case is a small source tree (file name -> text) checked against the order Foundation,
// Capture, Recording; `expected` are the problems it must report, each by a few words it holds.
struct TreeCase {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::vector<std::string>> expected;
};

class LayeringTree : public testing::TestWithParam<TreeCase> {};

TEST_P(LayeringTree, reportsWhatBreaksTheLayering) {
    const auto& tree = GetParam();
    TemporaryFolder folder;
    for (const auto& [name, text] : tree.files) {
        const auto path = folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    const auto problems = layeringProblems(folder.path(), {"Foundation", "Capture", "Recording"});
    ASSERT_EQ(problems.size(), tree.expected.size()) << joined(problems);
    for (std::size_t index = 0; index < problems.size(); ++index) {
        for (const auto& words : tree.expected[index]) {
            EXPECT_NE(problems[index].find(words), std::string::npos)
                << "\"" << words << "\" missing from: " << problems[index];
        }
    }
}

const std::string own = "#pragma once\n#include <string>\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, LayeringTree,
    testing::Values(
        TreeCase{"downwardIncludesPass",
                 {{"OrvelCore/Foundation/Log.hpp", own},
                  {"OrvelCore/Capture/Audio.hpp", "#include \"OrvelCore/Foundation/Log.hpp\"\n#include <unistd.h>\n"
                                                  "#include <curl/curl.h>\n#include \"Whisper/Model.hpp\"\n"},
                  {"OrvelCore/Recording/Start.cpp", "#include \"OrvelCore/Capture/Audio.hpp\"\n"},
                  {"Whisper/Model.hpp", "#include \"Whisper/Tensor.hpp\"\n"},
                  {"OrvelUI/App/Window.cpp", "#include <QWidget>\n#include \"OrvelCore/Recording/Start.hpp\"\n"}},
                 {}},
        TreeCase{"anUpwardIncludeNamesTheFileAndLine",
                 {{"OrvelCore/Foundation/Paths.hpp", "#pragma once\n\n#include \"OrvelCore/Capture/Audio.hpp\"\n"},
                  {"OrvelCore/Capture/Audio.hpp", own}},
                 {{"Foundation includes Capture", "OrvelCore/Foundation/Paths.hpp:3", "Capture/Audio.hpp"}}},
        TreeCase{"twoAreasIncludingEachOtherAreNamedAsAPair",
                 {{"OrvelCore/Capture/Audio.cpp", "#include \"OrvelCore/Recording/Stop.hpp\"\n"},
                  {"OrvelCore/Recording/Stop.cpp", "#include \"OrvelCore/Capture/Audio.hpp\"\n"}},
                 {{"Capture and Recording include each other", "Capture/Audio.cpp:1", "Recording/Stop.cpp:1"},
                  {"Capture includes Recording", "Capture/Audio.cpp:1"}}},
        TreeCase{"everyUpwardIncludeIsNamed",
                 {{"OrvelCore/Foundation/A.hpp", "#include \"OrvelCore/Recording/X.hpp\"\n"},
                  {"OrvelCore/Foundation/B.cpp", "#include <vector>\n  #  include \"OrvelCore/Capture/Y.hpp\"\n"}},
                 {{"Foundation includes Capture", "Foundation/B.cpp:2"},
                  {"Foundation includes Recording", "Foundation/A.hpp:1"}}},
        TreeCase{"commentedIncludesDoNotCount",
                 {{"OrvelCore/Foundation/A.hpp", "// #include \"OrvelCore/Recording/X.hpp\"\n"}},
                 {}},
        TreeCase{"anAreaMissingFromTheOrderIsNamed",
                 {{"OrvelCore/Meetings/Call.hpp", "#include \"OrvelCore/Foundation/Log.hpp\"\n"},
                  {"OrvelCore/Capture/Audio.cpp", "#include \"OrvelCore/Tasks/Task.hpp\"\n"},
                  {"OrvelCore/Loose.hpp", own}},
                 {{"OrvelCore/Loose.hpp lies outside every area"},
                  {"area Meetings is not in the area order"},
                  {"area Tasks is not in the area order"}}},
        TreeCase{"theCoreIncludesNoQtPlatformOrHigherLayer",
                 {{"OrvelCore/Capture/Screen.cpp", "#include <QImage>\n#include <xcb/xcb.h>\n#include <pulse/simple.h>\n"
                                                   "#include \"OrvelUI/App/Daemon.hpp\"\n"
                                                   "#include \"Platform/Linux/X11Screen.hpp\"\n"
                                                   "#include \"Audio.hpp\"\n"}},
                 {{"Capture/Screen.cpp:1", "<QImage>"},
                  {"Capture/Screen.cpp:2", "<xcb/xcb.h>"},
                  {"Capture/Screen.cpp:3", "<pulse/simple.h>"},
                  {"Capture/Screen.cpp:4", "OrvelUI/App/Daemon.hpp"},
                  {"Capture/Screen.cpp:5", "Platform/Linux/X11Screen.hpp"},
                  {"Capture/Screen.cpp:6", "\"Audio.hpp\""}}},
        TreeCase{"theOtherLayersKeepTheirDirection",
                 {{"Whisper/Model.cpp", "#include \"OrvelCore/Foundation/Log.hpp\"\n"},
                  {"Platform/Linux/Tray.cpp", "#include \"OrvelUI/App/Daemon.hpp\"\n#include \"orvel/CommandTable.hpp\"\n"
                                              "#include \"OrvelCore/Foundation/Log.hpp\"\n"},
                  {"OrvelUI/App/Daemon.cpp", "#include \"orvel/CommandTable.hpp\"\n"}},
                 {{"OrvelUI/App/Daemon.cpp:1", "a layer above OrvelUI"},
                  {"Platform/Linux/Tray.cpp:1", "OrvelUI/App/Daemon.hpp"},
                  {"Platform/Linux/Tray.cpp:2", "orvel/CommandTable.hpp"},
                  {"Whisper/Model.cpp:1", "the speech engine includes only its own headers"}}}),
    [](const testing::TestParamInfo<TreeCase>& row) { return std::string(row.param.name); });

TEST(Layering, anAreaListedTwiceIsReported) {
    TemporaryFolder folder;
    const auto problems = layeringProblems(folder.path(), {"Foundation", "Capture", "Foundation"});
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_EQ(problems.front(), "Foundation is listed twice in the area order");
}

} // namespace
} // namespace tovrin
