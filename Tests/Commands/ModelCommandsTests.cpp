#include "OrvelCore/Commands/ModelCommands.hpp"

#include <sstream>

#include "OrvelCore/Foundation/SilentExit.hpp"
#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

TEST(ModelCommands, list_prints_the_catalogue_as_a_table) {
    std::ostringstream out;
    ModelCommands::list(out);
    EXPECT_EQ(out.str(), "★ whisper-base.en              145 MB  [en]       Whisper Base (English)\n"
                         "  whisper-large-v3-turbo      1620 MB  [multi]    Whisper Large v3 Turbo\n"
                         "  whisper-small.en             488 MB  [en]       Whisper Small (English)\n"
                         "  whisper-small                490 MB  [multi]    Whisper Small\n");
    std::istringstream lines(out.str());
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first.size(), 72u + 2) << "72 characters; the star is three bytes";
}

TEST(ModelCommands, list_widens_for_long_ids_and_cuts_long_language_lists) {
    std::vector<TranscriptionModel> catalogue{
        {.id = "a-model-id-of-thirty-chars-xx",
         .displayName = "Long",
         .sizeMB = 123456,
         .languages = {"en", "es", "fr"}},
        {.id = "short", .displayName = "Short", .sizeMB = 7, .languages = {}, .recommended = true},
    };
    std::ostringstream out;
    ModelCommands::list(out, catalogue);
    EXPECT_EQ(out.str(), "  a-model-id-of-thirty-chars-xx 123456 MB  [en,es,fr  Long\n"
                         "★ short                             7 MB  []         Short\n");
    std::ostringstream none;
    ModelCommands::list(none, {});
    EXPECT_EQ(none.str(), "");
}

class ModelDownloadCommand : public TranscriberFixture {
protected:
    ModelCommands::DownloadServices services(std::stop_token stop = {}) {
        return {.mainQueue = queue,
                .engine = engine,
                .hub = std::make_shared<ModelHubClient>(hub.baseURL(), ModelHubClient::Options{}),
                .environment = environment(),
                .stop = stop};
    }
    std::filesystem::path former() const { return folder / "home/Documents/huggingface"; }
};

TEST_F(ModelDownloadCommand, an_unknown_id_is_refused_before_anything_happens) {
    std::filesystem::create_directories(former() / "models/ggerganov/whisper.cpp/openai_whisper-small");
    std::ostringstream out;
    try {
        ModelCommands::download("Whisper-Small", services(), out);
        FAIL() << "ids are compared exactly";
    } catch (const SilentExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    EXPECT_EQ(out.str(), "unknown model: Whisper-Small\n");
    EXPECT_TRUE(std::filesystem::exists(former())) << "no migration ran";
    EXPECT_EQ(hub.requests().size(), 0u);
}

TEST_F(ModelDownloadCommand, downloads_migrates_and_warms_up) {
    std::filesystem::create_directories(former() / "models/ggerganov/whisper.cpp/openai_whisper-small");
    std::ostringstream out;
    ModelCommands::download("whisper-small.en", services(), out);
    EXPECT_EQ(out.str(), "✓ moved whisper-small to " + (folder / "data/tovrin").string() + "\n");
    EXPECT_EQ(engine.loadCount(), 1);
    EXPECT_TRUE(log.contains("✓ whisper-small.en ready"));

    std::ostringstream again;
    ModelCommands::download("whisper-small.en", services(), again);
    EXPECT_EQ(again.str(), "") << "a model in place prints nothing of its own";
    EXPECT_EQ(hub.fileRequestCount(), 1);
}

TEST_F(ModelDownloadCommand, a_cut_transfer_fails_and_the_next_run_resumes_it) {
    hub.addFile("ggml-small.en.bin", std::string(200000, 'm'));
    hub.cutNextTransferAfter(50000);
    std::ostringstream out;
    EXPECT_THROW(ModelCommands::download("whisper-small.en", services(), out), ModelHubError);
    ModelCommands::download("whisper-small.en", services(), out);
    EXPECT_EQ(hub.requests().back().range, "bytes=50000-");
    EXPECT_EQ(engine.loadCount(), 1);
}

TEST_F(ModelDownloadCommand, a_wrong_checksum_is_an_error) {
    hub.listChecksum("ggml-base.en.bin", std::string(64, '0'));
    std::ostringstream out;
    try {
        ModelCommands::download("whisper-base.en", services(), out);
        FAIL();
    } catch (const ModelHubError& error) {
        EXPECT_EQ(error.errorCase(), ModelHubError::Case::checksumMismatch);
    }
    EXPECT_EQ(engine.loadCount(), 0);
}

TEST_F(ModelDownloadCommand, a_stop_ends_the_download_with_a_non_zero_code) {
    hub.stallTransfersAfter(10);
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    std::ostringstream out;
    try {
        ModelCommands::download("whisper-base.en", services(stop.get_token()), out);
        FAIL();
    } catch (const SilentExit& exit) {
        EXPECT_EQ(exit.code, 130);
    }
    stopper.join();
    EXPECT_EQ(engine.loadCount(), 0);
}

} // namespace
} // namespace tovrin
