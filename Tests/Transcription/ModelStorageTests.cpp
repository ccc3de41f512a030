#include "OrvelCore/Transcription/ModelStorage.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/Result.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Transcription/ModelHubClient.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/EnvironmentMap.hpp"
#include "Support/FileMode.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ModelHubServer.hpp"
#include "Support/NamedPipe.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

constexpr const char* commit = "0123456789abcdef0123456789abcdef01234567";

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string readText(const fs::path& file) {
    return readFile(file).value_or("");
}

std::string bytesOfLength(std::size_t length) {
    std::string contents;
    for (std::size_t index = 0; index < length; ++index)
        contents += static_cast<char>('a' + index * 7 % 26);
    return contents;
}

TEST(ModelStorage, model_paths_follow_the_variant) {
    struct Case {
        const char* engineID;
        const char* tokenizer;
        const char* file;
    };
    const Case cases[] = {
        {"openai_whisper-base.en", "models/openai/whisper-base.en", "ggml-base.en.bin"},
        {"openai_whisper-small.en", "models/openai/whisper-small.en", "ggml-small.en.bin"},
        {"openai_whisper-small", "models/openai/whisper-small", "ggml-small.bin"},
        {"openai_whisper-large-v3-v20240930_turbo", "models/openai/whisper-large-v3", "ggml-large-v3-turbo.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engineID);
        const auto paths = ModelStorage::modelPaths(c.engineID);
        EXPECT_EQ(paths.modelFolder, fs::path("models/ggerganov/whisper.cpp") / c.engineID);
        EXPECT_EQ(paths.downloadRecords,
                  fs::path("models/ggerganov/whisper.cpp/.cache/huggingface/download") / c.engineID);
        EXPECT_EQ(paths.tokenizerFolder, fs::path(c.tokenizer));
        EXPECT_EQ(ModelStorage::hubFileName(c.engineID), c.file);
    }
    EXPECT_EQ(ModelStorage::hubFileName("openai_whisper-tiny"), std::nullopt);
}

TEST(ModelStorage, the_locations_follow_the_environment) {
    const Paths::Environment environment = environmentOf({{"HOME", "/home/someone"}, {"XDG_DATA_HOME", "/data"}});
    EXPECT_EQ(ModelStorage::downloadBase(environment), fs::path("/data/tovrin"));
    EXPECT_EQ(ModelStorage::formerBase(environment), fs::path("/home/someone/Documents/huggingface"));
}

TEST(ModelStorage, cached_means_the_model_folder_exists) {
    TemporaryFolder base;
    auto model = *ModelRegistry::find("whisper-small");
    EXPECT_FALSE(ModelStorage::isCached(model, base.path()));
    fs::create_directories(base / ModelStorage::modelPaths(*model.engineID).modelFolder);
    EXPECT_TRUE(ModelStorage::isCached(model, base.path()));
    model.engineID.reset();
    EXPECT_FALSE(ModelStorage::isCached(model, base.path()));
}

class ModelMigration : public ::testing::Test {
protected:
    fs::path former() const { return m_root / "home/Documents/huggingface"; }
    fs::path base() const { return m_root / "data/tovrin"; }
    fs::path place(const fs::path& root, const char* engineID, fs::path ModelStorage::ModelPaths::*which) const {
        return root / (ModelStorage::modelPaths(engineID).*which);
    }
    std::string migrate() {
        std::ostringstream out;
        ModelStorage::migrateModels(base(), former(), out);
        return out.str();
    }

    TemporaryFolder m_root;
    LogCapture m_log;
};

TEST_F(ModelMigration, nothing_happens_without_a_former_folder) {
    EXPECT_FALSE(ModelStorage::hasFormerModels(former()));
    EXPECT_EQ(migrate(), "");
    EXPECT_FALSE(fs::exists(base()));
}

TEST_F(ModelMigration, models_move_with_their_records_and_tokenizer_and_empty_folders_go) {
    using P = ModelStorage::ModelPaths;
    writeText(place(former(), "openai_whisper-small", &P::modelFolder) / "ggml-small.bin", "small");
    writeText(place(former(), "openai_whisper-small", &P::downloadRecords) / "ggml-small.bin.part", "part");
    writeText(place(former(), "openai_whisper-small", &P::tokenizerFolder) / "vocab.json", "{}");
    EXPECT_TRUE(ModelStorage::hasFormerModels(former()));

    EXPECT_EQ(migrate(), "✓ moved whisper-small to " + base().string() + "\n");
    EXPECT_EQ(readText(place(base(), "openai_whisper-small", &P::modelFolder) / "ggml-small.bin"), "small");
    EXPECT_EQ(readText(place(base(), "openai_whisper-small", &P::downloadRecords) / "ggml-small.bin.part"), "part");
    EXPECT_TRUE(fs::exists(place(base(), "openai_whisper-small", &P::tokenizerFolder) / "vocab.json"));
    EXPECT_FALSE(fs::exists(former())) << "the emptied former folders are removed up to the base";
    EXPECT_FALSE(ModelStorage::hasFormerModels(former()));
}

TEST_F(ModelMigration, a_model_in_both_places_stays_and_a_tokenizer_in_place_is_not_moved) {
    using P = ModelStorage::ModelPaths;
    writeText(place(former(), "openai_whisper-base.en", &P::modelFolder) / "ggml-base.en.bin", "old");
    writeText(place(base(), "openai_whisper-base.en", &P::modelFolder) / "ggml-base.en.bin", "new");
    writeText(place(former(), "openai_whisper-small.en", &P::modelFolder) / "ggml-small.en.bin", "small");
    writeText(place(former(), "openai_whisper-small.en", &P::tokenizerFolder) / "vocab.json", "old tokenizer");
    writeText(place(base(), "openai_whisper-small.en", &P::tokenizerFolder) / "vocab.json", "new tokenizer");
    writeText(former() / "notes.txt", "mine");

    EXPECT_EQ(migrate(), "  whisper-base.en: already in " + base().string() + "; the old copy in " + former().string() +
                             " can be deleted\n✓ moved whisper-small.en to " + base().string() + "\n");
    EXPECT_EQ(readText(place(base(), "openai_whisper-base.en", &P::modelFolder) / "ggml-base.en.bin"), "new");
    EXPECT_TRUE(fs::exists(place(former(), "openai_whisper-base.en", &P::modelFolder)));
    EXPECT_EQ(readText(place(base(), "openai_whisper-small.en", &P::tokenizerFolder) / "vocab.json"), "new tokenizer");
    EXPECT_EQ(readText(place(former(), "openai_whisper-small.en", &P::tokenizerFolder) / "vocab.json"),
              "old tokenizer");
    EXPECT_TRUE(fs::exists(former() / "notes.txt")) << "a folder with other files stays";

    EXPECT_EQ(migrate(), "  whisper-base.en: already in " + base().string() + "; the old copy in " + former().string() +
                             " can be deleted\n")
        << "a second run moves only what is left";
}

TEST_F(ModelMigration, a_failed_move_warns_and_the_other_models_still_move) {
    using P = ModelStorage::ModelPaths;
    writeText(place(former(), "openai_whisper-base.en", &P::modelFolder) / "ggml-base.en.bin", "base");
    writeText(place(former(), "openai_whisper-small", &P::modelFolder) / "ggml-small.bin", "small");
    // The tokenizer's new parent is a file, so the base model's tokenizer cannot move.
    writeText(place(former(), "openai_whisper-base.en", &P::tokenizerFolder) / "vocab.json", "{}");
    writeText(base() / "models/openai", "in the way");

    EXPECT_EQ(migrate(), "✓ moved whisper-small to " + base().string() + "\n");
    EXPECT_TRUE(m_log.contains("warning: couldn't move whisper-base.en: "));
    EXPECT_TRUE(fs::exists(place(base(), "openai_whisper-base.en", &P::modelFolder))) << "moved items stay moved";
}

TEST_F(ModelMigration, a_base_that_cannot_be_prepared_skips_everything) {
    writeText(former() / ModelStorage::modelPaths("openai_whisper-small").modelFolder / "ggml-small.bin", "small");
    writeText(base(), "a file where the folder belongs");
    EXPECT_EQ(migrate(), "");
    EXPECT_TRUE(m_log.contains("warning: model migration skipped: "));
    EXPECT_TRUE(fs::exists(former() / ModelStorage::modelPaths("openai_whisper-small").modelFolder));
}

class ModelDownload : public ::testing::Test {
protected:
    ModelDownload()
        : m_hub("ggerganov/whisper.cpp", commit) {
        m_hub.addFile("ggml-small.bin", m_contents);
        m_hub.addFile("README.md", "read me");
    }

    ModelHubClient client(ModelHubClient::Options options = {}) const {
        return ModelHubClient(m_hub.baseURL(), options);
    }
    fs::path modelFile() const { return m_base / "models/ggerganov/whisper.cpp/openai_whisper-small/ggml-small.bin"; }
    fs::path staging() const {
        return m_base /
               "models/ggerganov/whisper.cpp/.cache/huggingface/download/openai_whisper-small/ggml-small.bin.part";
    }
    fs::path prepare(const ModelHubClient& hub, std::vector<double>* fractions = nullptr,
                     const std::stop_token& stop = {}) {
        std::mutex mutex;
        return ModelStorage::prepareModelFile(
            m_model, m_base.path(), hub,
            [&](double fraction) {
                std::lock_guard lock(mutex);
                if (fractions) fractions->push_back(fraction);
            },
            stop);
    }

    std::string m_contents = bytesOfLength(300000);
    TranscriptionModel m_model = *ModelRegistry::find("whisper-small");
    ModelHubServer m_hub;
    TemporaryFolder m_base;
    LogCapture m_log;
};

TEST_F(ModelDownload, downloads_checks_and_records_the_file) {
    std::vector<double> fractions;
    EXPECT_EQ(prepare(client(), &fractions), modelFile());
    EXPECT_EQ(readText(modelFile()), m_contents);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    const Json manifest = Json::parse(readText(modelFile().parent_path() / "manifest.json"));
    EXPECT_EQ(manifest["revision"], commit);
    EXPECT_EQ(manifest["file"], "ggml-small.bin");
    EXPECT_EQ(manifest["size"], 300000);
    EXPECT_EQ(manifest["sha256"], ModelHubServer::sha256Of(m_contents));
    EXPECT_EQ(modeOf(modelFile().parent_path() / "manifest.json"), 0600u) << "private like every file made here";
    EXPECT_FALSE(fs::exists(staging().parent_path())) << "the download records are removed";
    EXPECT_EQ(m_hub.requests().back().path,
              std::string("/ggerganov/whisper.cpp/resolve/") + commit + "/ggml-small.bin");

    const auto requestsBefore = m_hub.requests().size();
    EXPECT_EQ(prepare(client()), modelFile());
    EXPECT_EQ(m_hub.requests().size(), requestsBefore) << "a model in place is not asked for again";
}

TEST_F(ModelDownload, a_cut_transfer_resumes_where_it_stopped) {
    m_hub.cutNextTransferAfter(100000);
    EXPECT_THROW(prepare(client()), ModelHubError);
    EXPECT_FALSE(ModelStorage::isCached(m_model, m_base.path())) << "half a model is never in the model folder";
    ASSERT_TRUE(fs::exists(staging()));
    EXPECT_EQ(fs::file_size(staging()), 100000u);

    EXPECT_EQ(prepare(client()), modelFile());
    EXPECT_EQ(readText(modelFile()), m_contents);
    EXPECT_EQ(m_hub.requests().back().range, "bytes=100000-");
}

TEST_F(ModelDownload, a_wrong_checksum_deletes_the_download) {
    m_hub.listChecksum("ggml-small.bin", std::string(64, 'f'));
    try {
        prepare(client());
        FAIL() << "a download that does not match is refused";
    } catch (const ModelHubError& error) {
        EXPECT_EQ(error.errorCase(), ModelHubError::Case::checksumMismatch);
        EXPECT_STREQ(error.what(), "the download of ggml-small.bin does not match the checksum that the model hub "
                                   "gives; it was deleted");
    }
    EXPECT_FALSE(fs::exists(staging()));
    EXPECT_FALSE(ModelStorage::isCached(m_model, m_base.path()));
}

TEST_F(ModelDownload, a_changed_file_is_downloaded_again) {
    prepare(client());
    writeText(modelFile(), "tampered");
    EXPECT_EQ(prepare(client()), modelFile());
    EXPECT_EQ(readText(modelFile()), m_contents);
    EXPECT_TRUE(m_log.contains("warning: model whisper-small: the stored file does not match its manifest"));
    EXPECT_EQ(m_hub.fileRequestCount(), 2);
}

TEST_F(ModelDownload, a_moved_file_without_manifest_is_kept_when_it_matches_the_hub) {
    writeText(modelFile(), m_contents);
    EXPECT_EQ(prepare(client()), modelFile());
    EXPECT_EQ(m_hub.fileRequestCount(), 0);
    EXPECT_TRUE(fs::exists(modelFile().parent_path() / "manifest.json"));
}

// A file the user put in place by hand is used while the hub cannot be reached to check it;
// with nothing in place the hub's error stands, and the doctor can name where the file goes.
TEST_F(ModelDownload, a_file_put_in_place_by_hand_is_used_while_the_hub_is_unreachable) {
    const ModelHubClient unreachable("http://127.0.0.1:9", {});
    EXPECT_THROW(prepare(unreachable), ModelHubError);
    EXPECT_EQ(ModelStorage::modelFile(m_model, m_base.path()), modelFile());
    writeText(modelFile(), "a ggml file");
    EXPECT_EQ(prepare(unreachable), modelFile());
    EXPECT_TRUE(m_log.contains("warning: model whisper-small: the model hub cannot be reached; using " +
                               modelFile().string() + " as it is"));
    EXPECT_FALSE(fs::exists(modelFile().parent_path() / "manifest.json")) << "checked against the hub later";
}

// The reason is our own sentence in the interface language, with the transfer library's own
// words quoted as they came.
TEST(ModelHubClient, says_why_in_the_interface_language) {
    const ModelHubClient unreachable("http://127.0.0.1:9", {});
    const auto reason = [&] {
        try {
            unreachable.listing("ggerganov/whisper.cpp", "main", {});
        } catch (const ModelHubError& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    // Our own words for the failure, not the transfer library's English ones, which also
    // held how long it tried ("after 0 ms").
    EXPECT_EQ(reason(), "the model hub cannot be reached: no connection could be made to the server");
    useInterfaceLanguage("es");
    const std::string spanish = reason();
    useInterfaceLanguage("en");
    EXPECT_EQ(spanish, "no se puede acceder al repositorio de modelos: no se pudo conectar con el servidor");
}

TEST(ModelStorage, the_last_failure_is_kept_until_cleared) {
    TemporaryFolder base;
    EXPECT_FALSE(ModelStorage::lastFailure(base.path()));
    ModelStorage::recordFailure(base.path(), "the model hub cannot be reached");
    EXPECT_EQ(ModelStorage::lastFailure(base.path()), "the model hub cannot be reached");
    ModelStorage::clearFailure(base.path());
    EXPECT_FALSE(ModelStorage::lastFailure(base.path()));
}

TEST_F(ModelDownload, a_named_pipe_as_manifest_is_not_waited_on) {
    writeText(modelFile(), m_contents);
    const NamedPipe pipe(modelFile().parent_path() / "manifest.json");
    EXPECT_EQ(prepare(client()), modelFile());
    EXPECT_FALSE(pipe.releasedAReader()) << "the manifest's read waited on the pipe";
}

TEST_F(ModelDownload, a_stalled_transfer_times_out_and_a_stop_ends_it) {
    m_hub.stallTransfersAfter(10);
    ModelHubClient::Options impatient;
    impatient.lowSpeedTime = std::chrono::seconds(1);
    impatient.lowSpeedBytesPerSecond = 100;
    try {
        prepare(client(impatient));
        FAIL() << "a stalled transfer must end";
    } catch (const ModelHubError& error) {
        EXPECT_EQ(error.errorCase(), ModelHubError::Case::transfer);
    }

    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    EXPECT_THROW(prepare(client(), nullptr, stop.get_token()), CancellationError);
    stopper.join();
}

// The application and a command preparing one model at once: the second waits for the first
// and finds its file, so the model is fetched once and never from two writers into one file.
TEST_F(ModelDownload, two_preparations_at_once_take_turns_and_fetch_the_file_once) {
    const auto transfers = [&] {
        std::size_t count = 0;
        for (const auto& request : m_hub.requests()) count += request.path.find("/resolve/") != std::string::npos;
        return count;
    };
    m_hub.stallTransfersAfter(100000);
    fs::path first;
    std::thread holder([&] { first = prepare(client()); });
    for (int waited = 0; waited < 200 && !(fs::exists(staging()) && fs::file_size(staging()) >= 100000); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(transfers(), 1u) << "the first transfer is under way";

    fs::path second;
    std::thread waiter([&] { second = prepare(client()); });
    std::stop_source stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    EXPECT_THROW(prepare(client(), nullptr, stop.get_token()), CancellationError) << "a stop ends the wait";
    stopper.join();
    EXPECT_EQ(transfers(), 1u) << "the others wait for their turn";

    m_hub.releaseTransfers();
    holder.join();
    waiter.join();
    EXPECT_EQ(first, modelFile());
    EXPECT_EQ(second, modelFile());
    EXPECT_EQ(readText(modelFile()), m_contents);
    EXPECT_EQ(transfers(), 1u) << "the second found the first one's file";
}

TEST_F(ModelDownload, the_hub_must_name_the_file_and_be_reachable_safely) {
    m_model.engineID = "openai_whisper-small.en";
    try {
        prepare(client());
        FAIL() << "the listing has no ggml-small.en.bin";
    } catch (const ModelHubError& error) {
        EXPECT_EQ(error.errorCase(), ModelHubError::Case::missingFile);
    }
    EXPECT_THROW(prepare(ModelHubClient("http://example.com", {})), ModelHubError) << "plain http only for loopback";
}

} // namespace
} // namespace tovrin
