// The hidden `tovrin notes` command as a user runs it: the real executable, fake claude and
// codex tools in the user's ~/.local/bin, and the local stand-in for the hosted AI with the
// session saved in the desktop's keyring.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "OrvelCore/Account/AccountStore.hpp"
#include "Platform/Linux/SecretServiceKeychain.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/ScriptedAIService.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/ToolScript.hpp"

namespace tovrin {
namespace {

const std::string transcript = "# Weekly sync\n\n<!-- speakers: me=Me; Ana -->\n"
                               "**[0:00]** **Me:** We agreed to ship the release on Friday.\n\n"
                               "**[0:12]** **Ana:** I will send the deck tomorrow.\n";

// Notes that cite the first source the input gives.
const std::string citingNotes =
    "id=$(printf '%s' \"$input\" | grep -o 'src_[0-9]*' | head -1)\n"
    "notes=$(printf '# Weekly sync\\n## Overview <!-- summary -->\\nWe ship on Friday [%s].\\n## Tasks <!-- tasks "
    "-->\\n1. **Send the deck** [%s]' \"$id\" \"$id\")\n";

class NotesCommandEndToEnd : public ::testing::Test {
protected:
    NotesCommandEndToEnd() {
        environment = ChildProcess::homeIn(folder.path());
        environment["XDG_RUNTIME_DIR"] = (folder / "run").string();
        std::filesystem::create_directories(folder / "run");
        std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(recording);
        std::ofstream(recording / "transcript.md") << transcript;
        std::ofstream(recording / "recording.json")
            << R"({"id":"2026-03-01 10.00.00","createdAt":"2026-03-01T10:00:00Z","kind":"audio","duration":30,)"
               R"("title":"Weekly sync","language":"en"})";
    }

    void settings(const std::string& json) {
        const auto config = std::filesystem::path(environment["XDG_CONFIG_HOME"]) / "tovrin";
        std::filesystem::create_directories(config);
        std::ofstream(config / "settings.json") << json;
    }

    void claude(bool signedIn) {
        writeToolScript(bin / "claude",
                        "if [ \"$1\" = auth ]; then echo '{\"loggedIn\": " + std::string(signedIn ? "true" : "false") +
                            "}'; exit 0; fi\n"
                            "input=$(cat)\n" +
                            citingNotes + "printf '%s\\n' \"$notes\"\n");
    }

    void codex() {
        writeToolScript(bin / "codex", "if [ \"$1\" = login ]; then echo 'Logged in using ChatGPT'; exit 0; fi\n"
                                       "out=''; previous=''\nfor argument in \"$@\"; do [ \"$previous\" = -o ] && "
                                       "out=$argument; previous=$argument; done\ninput=$(cat)\n" +
                                           citingNotes + "printf '%s\\n' \"$notes\" > \"$out\"\n");
    }

    ChildProcess::Result notes(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"notes", (recording / "transcript.md").string()});
        return ChildProcess::run(TOVRIN_EXECUTABLE, arguments, environment);
    }

    TemporaryFolder folder;
    ChildProcess::Environment environment;
    std::filesystem::path recording = folder / "recording";
    std::filesystem::path bin = folder / "home" / ".local" / "bin";
};

TEST_F(NotesCommandEndToEnd, printsTheExactPrompt) {
    const auto result = notes({"--prompt-only"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_TRUE(result.output.starts_with("Write useful working notes for someone who missed this recording"));
    EXPECT_TRUE(
        result.output.ends_with("committed deliverable from optional ideas about how it might be implemented."));
    EXPECT_NE(result.output.find("<!-- template: meeting -->"), std::string::npos);
}

// Runs that reach no hosted engine never touch the keyring: without a session bus they say
// nothing of the account.
TEST_F(NotesCommandEndToEnd, runsThatNeedNoAccountLeaveTheKeyringAlone) {
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (folder / "no-bus").string();
    claude(true);
    const std::vector<std::string> runs[] = {{"--prompt-only"}, {"--engine", "claude"}};
    for (const auto& arguments : runs) {
        SCOPED_TRACE(arguments.front());
        const auto result = notes(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.error;
        EXPECT_EQ(result.error.find("account: "), std::string::npos) << result.error;
    }
}

TEST_F(NotesCommandEndToEnd, writesTheNotesWithCodex) {
    settings(R"({"recording":{"summary":"codex","codexModel":"gpt-5"}})");
    claude(false);
    codex();
    const auto result = notes({});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output,
              "# Weekly sync\n## Overview <!-- summary -->\nWe ship on Friday [0:00].\n## Tasks <!-- tasks "
              "-->\n1. **Send the deck** [0:00]\n");
    EXPECT_NE(result.error.find("final review: 0 evidence passes, one synthesis;"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "run")); // every run folder was removed
}

TEST_F(NotesCommandEndToEnd, writesTheNotesWithClaudeWhenChosen) {
    claude(true);
    const auto result = notes({"--engine", "claude"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_NE(result.output.find("We ship on Friday [0:00]."), std::string::npos);
}

TEST_F(NotesCommandEndToEnd, failsWhenNoEngineWritesNotes) {
    claude(false);
    const auto result = notes({"--engine", "claude"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_NE(
        result.error.find("Error: No engine wrote the notes. Check Tovrin Account or your selected personal engine."),
        std::string::npos);
    EXPECT_NE(result.error.find("summary: claude CLI is not signed in"), std::string::npos);
}

TEST_F(NotesCommandEndToEnd, writesTheNotesWithTheHostedAI) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run under scripts/test-env for the keyring";
    ScriptedAIService service(folder.path());
    const std::string token = "tovrin_session_end_to_end";
    service.acceptToken(token);
    SecretServiceKeychain keychain;
    const std::string area = Keychain::serviceName(AccountStore::keychainArea);
    try {
        keychain.write(area, AccountStore::sessionAccount, token, "Tovrin account");
        keychain.write(area, AccountStore::contextAccount, R"({"user":{},"tokenHash":"","expiresAt":4102444800})",
                       "Tovrin account");
    } catch (const KeychainError& error) {
        GTEST_SKIP() << "the keyring cannot be written: " << error.what();
    }
    ScriptedAIService::Reply reply;
    reply.chunks = {
        ScriptedAIService::event(R"({"type":"delta","text":"# Weekly sync\n## Overview <!-- summary -->\n"})"),
        ScriptedAIService::event(R"({"type":"delta","text":"We ship on Friday [src_0001]."})"),
        ScriptedAIService::event(R"({"type":"done","model":"tovrin-large"})")};
    service.play(reply);
    environment["TOVRIN_SERVICE_URL"] = service.baseURL();
    environment["TOVRIN_TEST_CA"] = service.authorityFile().string();
    const auto result = notes({});
    keychain.remove(area, AccountStore::sessionAccount);
    keychain.remove(area, AccountStore::contextAccount);
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output, "# Weekly sync\n## Overview <!-- summary -->\nWe ship on Friday [0:00].\n");
    const auto received = service.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].body.find("\"kind\":\"final-summary\""), std::string::npos);
    EXPECT_EQ(received[0].headers.at("authorization"), "Bearer " + token);
}

} // namespace
} // namespace tovrin
