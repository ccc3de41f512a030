#include <gtest/gtest.h>
#include <zip.h>

#include <thread>

#include "Evidence/EvidenceFixture.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/FileMode.hpp"

namespace tovrin {

std::vector<std::string> zipEntries(const std::filesystem::path& zip) {
    int error = 0;
    zip_t* archive = zip_open(zip.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return {};
    std::vector<std::string> names;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index)
        names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS));
    zip_close(archive);
    return names;
}

namespace {

using ExportError = EvidenceExporter::ExportError;

struct EvidenceExporting : EvidenceFixture, testing::Test {
    // Runs `body` off the main thread while the main queue turns, as the command does.
    template <class Body>
    auto offMain(Body body) {
        std::exception_ptr failure;
        std::atomic<bool> done{false};
        decltype(body()) value{};
        std::thread worker([&] {
            try {
                value = body();
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
            queue.post([] {});
        });
        queue.runUntil([&] { return done.load(); });
        worker.join();
        if (failure) std::rethrow_exception(failure);
        return value;
    }
};

TEST_F(EvidenceExporting, onlyADoneSummaryHasItems) {
    for (const auto stage : {RecordingInfo::Stage::pending, RecordingInfo::Stage::running, RecordingInfo::Stage::failed,
                             RecordingInfo::Stage::skipped}) {
        const EvidenceExporter exporter(library, addRecording(RecordingInfo::Kind::screen, stage), tools);
        EXPECT_TRUE(exporter.items().empty());
    }
    EXPECT_EQ(EvidenceExporter(library, addRecording(), tools).items().size(), 5u);
}

TEST_F(EvidenceExporting, unreadableSummariesGiveNoItems) {
    const auto info = addRecording(RecordingInfo::Kind::screen, RecordingInfo::Stage::done, std::nullopt);
    const EvidenceExporter exporter(library, info, tools);
    EXPECT_TRUE(exporter.items().empty()) << "missing";
    constexpr char binary[] = "- \xff\xfe binary [0:01]\0"; // its own NUL kept, the literal's left out
    writeFileAtomically(library.file("r", "summary.md"), std::string(binary, sizeof binary - 1));
    EXPECT_TRUE(exporter.items().empty()) << "not UTF-8";
    writeFileAtomically(library.file("r", "summary.md"), std::string(5 * 1024 * 1024, 'x') + "\n- huge [0:01]\n");
    EXPECT_TRUE(exporter.items().empty()) << "huge";
}

TEST_F(EvidenceExporting, exportFolderNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"Sprint review: week 3/4", "Sprint review  week 3 4 evidence"},
        {"", "Recording evidence"},
        {" \t/:\t ", "Recording evidence"},
        {std::string(70, 'a'), std::string(60, 'a') + " evidence"},
        {"a\nb", "a b evidence"},
    };
    for (const auto& [title, name] : cases)
        EXPECT_EQ(EvidenceExporter::folderName(title), name) << title;
}

TEST_F(EvidenceExporting, copyReplacingLeavesTheSameFileAloneAndReplacesOthers) {
    const auto source = temporary / "card.png";
    writeFileAtomically(source, "new");
    copyFileReplacing(source, source);
    EXPECT_EQ(readFile(source), "new");
    std::filesystem::create_symlink(source, temporary / "link.png");
    copyFileReplacing(source, temporary / "link.png");
    EXPECT_EQ(readFile(source), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(temporary / "link.png"));

    const auto other = temporary / "other.png";
    writeFileAtomically(other, "old");
    copyFileReplacing(source, other);
    EXPECT_EQ(readFile(other), "new");

    writeFileAtomically(other, "old");
    EXPECT_ANY_THROW(copyFileReplacing(temporary / "missing.png", other));
    EXPECT_EQ(readFile(other), "old") << "a failed copy keeps the old file";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary.path()), {}), 4) << "no staging file is left";
}

TEST_F(EvidenceExporting, cardsAreWrittenIntoThePrivateEvidenceFolder) {
    const EvidenceExporter exporter(library, addRecording(), tools);
    const auto first = exporter.write("one", "01 a.png");
    EXPECT_EQ(first, library.folder("r") / "evidence" / "01 a.png");
    exporter.write("two", "01 a.png");
    EXPECT_EQ(readFile(first), "two");
    EXPECT_EQ(std::filesystem::status(first.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(EvidenceExporting, theCaptionAndCursorComeFromTheRecording) {
    const EvidenceExporter exporter(library, addRecording(), tools);
    writeFileAtomically(library.file("r", "cursor.json"), R"({"samples":[{"t":2,"x":0.5,"y":0.5}]})");
    EXPECT_EQ(exporter.card("Ship it", 4), "PNG Ship it");
    ASSERT_TRUE(renderer.lastCaption);
    EXPECT_EQ(renderer.lastCaption->recording, "Sprint review: week 3/4");
    EXPECT_EQ(renderer.lastCaption->date, exporter.info.createdAt);
    ASSERT_TRUE(renderer.lastCursor);
    EXPECT_EQ(renderer.lastCursor->samples.size(), 1u);

    for (const char* bad : {"{", R"({"samples":[{"t":"x"}]})", "[]"}) {
        writeFileAtomically(library.file("r", "cursor.json"), bad);
        exporter.card("Ship it", 4);
        EXPECT_FALSE(renderer.lastCursor) << bad;
    }
}

TEST_F(EvidenceExporting, aMediaNameThatLeavesTheFolderHasNoFrame) {
    auto info = addRecording();
    info.videoFile = "../../elsewhere.mp4";
    try {
        EvidenceExporter(library, info, tools).card("Ship it", 4);
        FAIL() << "a path outside the recording was used";
    } catch (const EvidenceRenderer::RenderError& error) {
        EXPECT_EQ(error.errorCase(), EvidenceRenderer::RenderError::Case::noFrame);
    }
    EXPECT_TRUE(renderer.calls().empty());
}

TEST_F(EvidenceExporting, exportAllZipsCardsAndGIFsUnderOneFolder) {
    const EvidenceExporter exporter(library, addRecording(), tools);
    const auto zip = exporter.exportAll(std::nullopt, true);
    EXPECT_EQ(zip.filename(), "Sprint review  week 3 4 evidence.zip");
    EXPECT_TRUE(zip.parent_path().filename().string().starts_with("orvel-evidence-"));
    EXPECT_EQ(modeOf(zip), 0600u);
    EXPECT_EQ(modeOf(zip.parent_path()), 0700u);
    const auto entries = zipEntries(zip);
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries[0], "Sprint review  week 3 4 evidence/");
    EXPECT_EQ(entries[1], "Sprint review  week 3 4 evidence/01 Fix the login timeout.gif");
    EXPECT_EQ(entries[2], "Sprint review  week 3 4 evidence/01 Fix the login timeout.png");
    EXPECT_TRUE(std::filesystem::exists(library.folder("r") / "evidence" / "05 Slow start.gif"));
    EXPECT_EQ(renderer.calls().front(), "card Fix the login: timeout?");
    EXPECT_EQ(renderer.calls()[1], "gif Fix the login: timeout?") << "each card, then its GIF";
}

TEST_F(EvidenceExporting, anAudioRecordingGetsCardsOnly) {
    const EvidenceExporter exporter(library, addRecording(RecordingInfo::Kind::audio), tools);
    const auto zip = offMain([&] { return exporter.exportAll(std::nullopt, true); });
    EXPECT_EQ(zipEntries(zip).size(), 6u);
    EXPECT_EQ(renderer.calls().front(), "audio Fix the login: timeout? 300");
    try {
        exporter.gif(exporter.items().front());
        FAIL() << "an audio recording made a GIF";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.errorCase(), ExportError::Case::noGIFForAudio);
        EXPECT_EQ(error.userMessage(), "An audio recording has cards, not GIFs");
    }

    peaks.reset();
    try {
        offMain([&] { return exporter.card("Ship it", 4); });
        FAIL() << "a card without peaks";
    } catch (const EvidenceRenderer::RenderError& error) {
        EXPECT_EQ(error.errorCase(), EvidenceRenderer::RenderError::Case::noAudio);
    }
    EXPECT_THROW(exporter.card("Ship it", 4), std::logic_error) << "the main thread would wait for itself";
}

TEST_F(EvidenceExporting, failuresLeaveNoScratchFolder) {
    const EvidenceExporter empty(
        library, addRecording(RecordingInfo::Kind::screen, RecordingInfo::Stage::done, "# Notes\n"), tools);
    try {
        empty.exportAll(std::nullopt, true);
        FAIL() << "nothing was exported";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.errorCase(), ExportError::Case::nothingToExport);
        EXPECT_STREQ(error.what(), "nothingToExport");
    }
    EXPECT_TRUE(scratchFolders().empty());

    const EvidenceExporter exporter(library, addRecording(), tools);
    renderer.failOn = "gif Write the notes";
    EXPECT_THROW(exporter.exportAll(std::nullopt, true), EvidenceRenderer::RenderError);
    EXPECT_TRUE(scratchFolders().empty());
    EXPECT_TRUE(std::filesystem::exists(library.folder("r") / "evidence" / "02 Ship it.gif"))
        << "what was written stays";
}

TEST_F(EvidenceExporting, aCardGoesOnTheClipboardAsOnePNG) {
    FakePasteboard pasteboard;
    EvidenceExporter::copyImage(pasteboard, "PNG bytes");
    ASSERT_TRUE(pasteboard.snapshot());
    EXPECT_EQ(*pasteboard.snapshot(), (PasteboardSnapshot{{{PasteboardRepresentation{"image/png", "PNG bytes"}}}}));
}

} // namespace
} // namespace tovrin
