#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Platform/Linux/QtPasteboard.hpp"
#include "Platform/Linux/QtWorkspace.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QGuiApplication>

namespace tovrin {
namespace {

// A home folder with one screen recording "r" (a short video ffmpeg makes) and its notes,
// and the `tovrin` program run inside it.
struct EvidenceProgram : testing::Test {
    TemporaryFolder root;
    ChildProcess::Environment environment = ChildProcess::homeIn(root.path());
    std::filesystem::path recordings;

    void SetUp() override {
        const Paths::Environment lookup = [this](std::string_view name) -> std::optional<std::string> {
            const auto found = environment.find(std::string(name));
            if (found == environment.end()) return std::nullopt;
            return found->second;
        };
        recordings = Paths::Layout::folder(Paths::Layout::current(lookup), Paths::Layout::Folder::recordings);
        const auto folder = recordings / "r";
        std::filesystem::create_directories(folder);
        const auto made = ChildProcess::run(
            "/usr/bin/ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=640x400:rate=30:duration=4",
                                "-c:v", "libx264", "-pix_fmt", "yuv420p", (folder / "screen.mp4").string()});
        if (made.exitCode != 0) GTEST_SKIP() << "ffmpeg cannot make the test video: " << made.error;
        writeFileAtomically(folder / "recording.json",
                            R"({"id":"r","createdAt":"2025-03-04T10:00:00Z","kind":"screen","videoFile":"screen.mp4",)"
                            R"("title":"Demo: one/two","transcript":"done","summary":"done"})");
        writeFileAtomically(folder / "summary.md", "# Demo\n\n## Tasks\n\n- Open the menu [0:01]\n- Save it [0:03]\n");
    }

    ChildProcess::Result tovrin(const std::vector<std::string>& arguments,
                                const std::filesystem::path& program = TOVRIN_EXECUTABLE) {
        return ChildProcess::run(program, arguments, environment, std::chrono::seconds(120));
    }

    std::vector<std::string> scratchLeft() const {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
            if (entry.path().filename().string().starts_with("orvel-evidence-")) left.push_back(entry.path().string());
        return left;
    }
};

TEST_F(EvidenceProgram, printsTheCardPaths) {
    const auto result = tovrin({"evidence", "r"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    const auto evidence = recordings / "r" / "evidence";
    EXPECT_EQ(result.output,
              (evidence / "01 Open the menu.png").string() + "\n" + (evidence / "02 Save it.png").string() + "\n");
}

TEST_F(EvidenceProgram, zipsCardsAndGIFsIntoTheOutputFolder) {
    const auto result = tovrin({"evidence", "r", "--gif", "--zip", "--out", "~/x"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    const auto zip = root / "home" / "x" / "Demo  one two evidence.zip";
    EXPECT_EQ(result.output, zip.string() + "\n");
    const auto listing = ChildProcess::run("/usr/bin/python3", {"-m", "zipfile", "-l", zip.string()});
    for (const char* name :
         {"Demo  one two evidence/01 Open the menu.png", "Demo  one two evidence/01 Open the menu.gif",
          "Demo  one two evidence/02 Save it.png", "Demo  one two evidence/02 Save it.gif"})
        EXPECT_NE(listing.output.find(name), std::string::npos) << name << " in\n" << listing.output;
    EXPECT_TRUE(scratchLeft().empty());
}

TEST_F(EvidenceProgram, failuresSayWhyAndEndWithOne) {
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const Case cases[] = {
        {{"evidence", "r", "--item", "6"}, "no item 6; r has 2\n"},
        {{"evidence", "nope"}, "no recording nope in " + recordings.string() + "\n"},
    };
    for (const auto& each : cases) {
        const auto result = tovrin(each.arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_NE(result.error.find(each.line), std::string::npos) << result.error;
    }
    writeFileAtomically(recordings / "r" / "screen.mp4", "not a video");
    const auto broken = tovrin({"evidence", "r"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.error.find("evidence failed: "), std::string::npos) << broken.error;
}

TEST_F(EvidenceProgram, cardsAreDrawnInFallbackFacesWithoutTheFontFolder) {
    // A hard link to the program, in a folder without "fonts/" beside it.
    const auto program = root / "bin" / "tovrin";
    std::filesystem::create_directories(program.parent_path());
    std::error_code error;
    std::filesystem::create_hard_link(TOVRIN_EXECUTABLE, program, error);
    if (error) GTEST_SKIP() << "cannot link the program beside no fonts: " << error.message();
    const auto result = tovrin({"evidence", "r", "--item", "1"}, program);
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_NE(result.output.find("01 Open the menu.png"), std::string::npos);
}

// Needs the private desktop session of scripts/test-env: an X display and xclip.
struct EvidenceClipboard : testing::Test {
    static inline int argc = 1;
    static inline char name[] = "tests";
    static inline char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;

    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display: run under scripts/test-env";
        if (!std::filesystem::exists("/usr/bin/xclip")) GTEST_SKIP() << "xclip is not installed";
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        application = std::make_unique<QGuiApplication>(argc, argv);
    }

    // What xclip reads from the clipboard as `type`, while this process serves it.
    std::string read(const std::string& type) {
        std::atomic<bool> done{false};
        ChildProcess::Result result;
        std::thread reader([&] {
            result = ChildProcess::run("/usr/bin/xclip", {"-selection", "clipboard", "-t", type, "-o"}, {},
                                       std::chrono::seconds(20));
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        reader.join();
        return result.output;
    }
};

TEST_F(EvidenceClipboard, aCopiedCardIsTheSamePNGBytes) {
    QtPasteboard pasteboard;
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string(2000, '\x42');
    EvidenceExporter::copyImage(pasteboard, png);
    EXPECT_EQ(read("image/png"), png);
}

TEST_F(EvidenceClipboard, anExportedZipIsCopiedAsAFile) {
    const TemporaryFolder folder;
    const auto zip = folder / "Demo evidence.zip";
    writeFileAtomically(zip, "zip");
    QtWorkspace workspace;
    workspace.copyFile(zip);
    const std::string uris = read("text/uri-list");
    EXPECT_NE(uris.find("Demo%20evidence.zip"), std::string::npos) << uris;
}

} // namespace
} // namespace tovrin
