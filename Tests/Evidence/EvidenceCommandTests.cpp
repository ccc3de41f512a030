#include <gtest/gtest.h>

#include <sstream>

#include "Evidence/EvidenceFixture.hpp"
#include "OrvelCore/Evidence/EvidenceCommand.hpp"
#include "OrvelCore/Foundation/SilentExit.hpp"
#include "Support/LogCapture.hpp"

namespace tovrin {

std::vector<std::string> zipEntries(const std::filesystem::path& zip);

namespace {

struct EvidenceCommandRun : EvidenceFixture, testing::Test {
    LogCapture log;
    std::ostringstream printed;

    std::vector<std::string> run(EvidenceCommand::Options options) {
        const Paths::Environment environment = [this](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return (temporary / "home").string();
            return std::nullopt;
        };
        EvidenceCommand::run(options, library, tools, printed, environment);
        std::vector<std::string> lines;
        std::istringstream stream(printed.str());
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    // The one line a failed run writes; the run must end with SilentExit(1).
    std::string failure(EvidenceCommand::Options options) {
        try {
            run(std::move(options));
        } catch (const SilentExit& exit) {
            EXPECT_EQ(exit.code, 1);
            EXPECT_TRUE(printed.str().empty()) << printed.str();
            const auto lines = log.lines();
            return lines.empty() ? "" : lines.back();
        }
        ADD_FAILURE() << "the run did not fail";
        return {};
    }
};

TEST_F(EvidenceCommandRun, printsTheCardsOfTheEvidenceFolder) {
    addRecording();
    const auto lines = run({.id = "r"});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], (library.folder("r") / "evidence" / "01 Fix the login timeout.png").string());
    EXPECT_EQ(readFile(lines[4]), "PNG Slow start");
}

TEST_F(EvidenceCommandRun, anItemNumberChoosesOneItem) {
    addRecording();
    const auto lines = run({.id = "r", .item = 2, .gif = true});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::filesystem::path(lines[0]).filename().string().starts_with("02 "));
    EXPECT_EQ(std::filesystem::path(lines[1]).extension(), ".gif");
}

TEST_F(EvidenceCommandRun, eachFailureHasItsLine) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        EvidenceCommand::Options options;
        std::string line;
    };
    const std::string root = library.root.string();
    const Case cases[] = {
        {"unknown id", [] {}, {.id = "nope"}, "no recording nope in " + root},
        {"a path for an id", [] {}, {.id = "../r"}, "no recording ../r in " + root},
        {"no such item", [this] { addRecording(); }, {.id = "r", .item = 6}, "no item 6; r has 5"},
        {"no summary yet",
         [this] { addRecording(RecordingInfo::Kind::screen, RecordingInfo::Stage::running); },
         {.id = "r"},
         "r has no summary yet"},
        {"no timed items",
         [this] { addRecording(RecordingInfo::Kind::screen, RecordingInfo::Stage::done, "# Notes\n\n- untimed\n"); },
         {.id = "r"},
         "the summary of r has no items with a time"},
        {"a render failure",
         [this] {
             addRecording();
             renderer.failOn = "card Ship it";
         },
         {.id = "r"},
         "evidence failed: Couldn’t write the image"},
    };
    for (const auto& each : cases) {
        std::filesystem::remove_all(library.root);
        renderer.failOn.reset();
        printed.str("");
        each.setUp();
        EXPECT_EQ(failure(each.options), each.line) << each.what;
    }
}

TEST_F(EvidenceCommandRun, anOutputThatIsAFileFailsBeforeDrawing) {
    addRecording();
    writeFileAtomically(temporary / "taken", "a file");
    const auto line = failure({.id = "r", .output = (temporary / "taken").string()});
    EXPECT_TRUE(line.starts_with("evidence failed: ")) << line;
    EXPECT_TRUE(renderer.calls().empty());
}

TEST_F(EvidenceCommandRun, aZipIsCopiedIntoTheEvidenceFolderOrTheOutput) {
    addRecording();
    auto lines = run({.id = "r", .gif = true, .zip = true});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (library.folder("r") / "evidence" / "Sprint review  week 3 4 evidence.zip").string());
    EXPECT_EQ(zipEntries(lines[0]).size(), 11u);
    EXPECT_TRUE(scratchFolders().empty());

    printed.str("");
    std::filesystem::create_directories(temporary / "home" / "x");
    writeFileAtomically(temporary / "home" / "x" / "Sprint review  week 3 4 evidence.zip", "old");
    lines = run({.id = "r", .item = 1, .zip = true, .output = "~/x"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (temporary / "home" / "x" / "Sprint review  week 3 4 evidence.zip").string());
    EXPECT_EQ(zipEntries(lines[0]),
              (std::vector<std::string>{"Sprint review  week 3 4 evidence/",
                                        "Sprint review  week 3 4 evidence/01 Fix the login timeout.png"}));
    EXPECT_TRUE(scratchFolders().empty());
}

TEST_F(EvidenceCommandRun, looseFilesAreCopiedIntoANewOutputFolder) {
    addRecording();
    const auto lines = run({.id = "r", .item = 3, .output = "~/out/cards"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (temporary / "home" / "out" / "cards" / "03 Write the notes.png").string());
    EXPECT_TRUE(std::filesystem::exists(library.folder("r") / "evidence" / "03 Write the notes.png"));
}

TEST_F(EvidenceCommandRun, aFolderTheUserNamesKeepsItsModeAndANewOneIsOwnerOnly) {
    addRecording();
    struct Case {
        const char* name;
        std::optional<std::filesystem::perms> existing; // nothing: the folder does not exist yet
        std::filesystem::perms expected;
    };
    using std::filesystem::perms;
    const Case cases[] = {
        {"group folder", perms(02775), perms(02775)},
        {"sticky shared folder", perms(01777), perms(01777)},
        {"new folder", std::nullopt, perms(0700)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printed.str("");
        const auto folder = temporary / "home" / c.name;
        if (c.existing) {
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, *c.existing);
        }
        const auto lines = run({.id = "r", .item = 1, .output = folder.string()});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(std::filesystem::path(lines[0]).parent_path(), folder);
        EXPECT_EQ(std::filesystem::status(folder).permissions() & perms::mask, c.expected);
    }
}

TEST_F(EvidenceCommandRun, anAudioRecordingWithGIFsGetsCardsOnly) {
    addRecording(RecordingInfo::Kind::audio);
    const auto lines = run({.id = "r", .gif = true});
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& line : lines)
        EXPECT_EQ(std::filesystem::path(line).extension(), ".png");
}

} // namespace
} // namespace tovrin
