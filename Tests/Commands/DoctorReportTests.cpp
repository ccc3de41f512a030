#include "OrvelCore/Commands/DoctorReport.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "OrvelCore/Commands/StartupChecks.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/FakeDesktopFacilities.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

// A doctor over a fake desktop, with HOME in a test folder.
struct DoctorFixture : ::testing::Test {
    TemporaryFolder folder;
    FakeDesktopFacilities facilities;
    bool downloaded = true;
    bool formerModels = false;
    std::vector<DoctorReport::Inputs::Agent> agents{{"claude", true}};

    DoctorReport::Inputs inputs() {
        const auto home = (folder / "home").string();
        return {
            .facilities = facilities,
            .environment = [home](std::string_view name) -> std::optional<std::string> {
                if (name == "HOME") return home;
                if (name == "DISPLAY") return ":7";
                return std::nullopt;
            },
            .settingsFile = folder / "settings.json",
            .hasDownloadedModel = [this] { return downloaded; },
            .hasFormerModels = [this] { return formerModels; },
            .recommendedModel = "whisper-base",
            .agents = [this] { return agents; },
        };
    }

    std::vector<std::string> names(const std::vector<Check>& checks) {
        std::vector<std::string> result;
        for (const Check& check : checks)
            result.push_back(check.name);
        return result;
    }

    const Check& named(const std::vector<Check>& checks, const std::string& prefix) {
        for (const Check& check : checks)
            if (check.name.starts_with(prefix)) return check;
        throw std::runtime_error("no check " + prefix);
    }
};

TEST_F(DoctorFixture, everythingThereGivesOnlyTicks) {
    const auto checks = DoctorReport::run(HotkeyKey::rightControl, inputs());
    EXPECT_TRUE(DoctorReport::allOK(checks));
    std::ostringstream out;
    DoctorReport::print(checks, out);
    std::istringstream lines(out.str());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_TRUE(line.starts_with("✓ ")) << line;
    }
    EXPECT_EQ(count, 9);
}

TEST_F(DoctorFixture, theFnLineAppearsOnlyForAnFnTrigger) {
    const auto plain = names(DoctorReport::run(HotkeyKey::rightControl, inputs()));
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "fn key mapping"), 0);
    const auto withFn = DoctorReport::run(HotkeyKey::fn, inputs());
    EXPECT_EQ(named(withFn, "fn key mapping").status, CheckStatus::warn("this keyboard reports no Fn key"));
    EXPECT_TRUE(DoctorReport::allOK(withFn));

    // Without a key given, the saved trigger decides: a chord with fn keeps the line, a combination drops it.
    writeFileAtomically(folder / "settings.json",
                        R"({"hotkey": {"key": "right-shift", "chord": {"fn": true, "shift": true}}})");
    EXPECT_NO_THROW(named(DoctorReport::run(std::nullopt, inputs()), "fn key mapping"));
    writeFileAtomically(folder / "settings.json", R"({"hotkey": {"key": "fn"}})");
    EXPECT_TRUE(DoctorReport::triggerUsesFn(std::nullopt, folder / "settings.json"));
    EXPECT_FALSE(DoctorReport::triggerUsesFn(HotkeyKey::leftOption, folder / "settings.json"));
}

TEST_F(DoctorFixture, findingsAndTheirWeight) {
    struct Case {
        const char* name;
        std::function<void(DoctorFixture&)> change;
        const char* check;
        CheckStatus::Kind kind;
    };
    const Case cases[] = {
        {"no display", [](DoctorFixture& f) { f.facilities.displayAnswer = {}; }, "X11 display",
         CheckStatus::Kind::fail},
        {"no XTest", [](DoctorFixture& f) { f.facilities.displayAnswer.xtest = false; }, "keyboard access",
         CheckStatus::Kind::fail},
        {"no tray host", [](DoctorFixture& f) { f.facilities.trayHostAnswer = false; }, "system tray",
         CheckStatus::Kind::warn},
        {"no accessibility bus", [](DoctorFixture& f) { f.facilities.accessibilityBusAnswer = false; },
         "accessibility bus", CheckStatus::Kind::warn},
        {"no sound server", [](DoctorFixture& f) { f.facilities.soundAnswer = {}; }, "microphone",
         CheckStatus::Kind::fail},
        {"no microphone", [](DoctorFixture& f) { f.facilities.soundAnswer.microphones.clear(); }, "microphone",
         CheckStatus::Kind::warn},
        {"no keyring", [](DoctorFixture& f) { f.facilities.secretServiceAnswer = false; }, "Secret Service",
         CheckStatus::Kind::warn},
        {"no model", [](DoctorFixture& f) { f.downloaded = false; }, "speech model", CheckStatus::Kind::warn},
        {"former models", [](DoctorFixture& f) { f.formerModels = true; }, "model cache", CheckStatus::Kind::warn},
        {"no agents", [](DoctorFixture& f) { f.agents.clear(); }, "agents", CheckStatus::Kind::warn},
        {"only signed-out agents", [](DoctorFixture& f) { f.agents = {{"claude", false}, {"codex", false}}; }, "agents",
         CheckStatus::Kind::warn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoctorFixture& fixture = *this;
        const auto saved = std::make_tuple(facilities.displayAnswer, facilities.accessibilityBusAnswer,
                                           facilities.soundAnswer, facilities.secretServiceAnswer,
                                           facilities.trayHostAnswer, downloaded, formerModels, agents);
        c.change(fixture);
        const auto checks = DoctorReport::run(HotkeyKey::rightControl, inputs());
        const Check& check = named(checks, c.check);
        EXPECT_EQ(check.status.kind, c.kind);
        EXPECT_TRUE(check.remediation.has_value());
        EXPECT_EQ(DoctorReport::allOK(checks), c.kind != CheckStatus::Kind::fail);
        std::tie(facilities.displayAnswer, facilities.accessibilityBusAnswer, facilities.soundAnswer,
                 facilities.secretServiceAnswer, facilities.trayHostAnswer, downloaded, formerModels, agents) = saved;
    }
}

// The agents line says what the settings and the notes say of each agent: found is not enough.
TEST_F(DoctorFixture, theAgentsLineNamesEachAgentsSignIn) {
    agents = {{"claude", false}, {"codex", true}};
    EXPECT_EQ(named(DoctorReport::run(HotkeyKey::rightControl, inputs()), "agents").status,
              CheckStatus::ok("claude signed out, codex ready"));
    agents = {{"claude", false}};
    const Check check = named(DoctorReport::run(HotkeyKey::rightControl, inputs()), "agents");
    EXPECT_EQ(check.status, CheckStatus::warn("claude signed out — no agent can write notes"));
    EXPECT_EQ(check.remediation,
              "sign in with `claude auth login`, or with Sign In… in Settings › Recording; Tovrin AI needs neither");
}

// After a start that could not download its model, the doctor says why and where a file put
// by hand is read.
TEST_F(DoctorFixture, theSpeechModelLineTellsTheLastFailureAndTheFolder) {
    downloaded = false;
    auto given = inputs();
    given.lastModelFailure = [] { return std::optional<std::string>("the model hub cannot be reached: timed out"); };
    given.modelFile = "/home/ana/.local/share/tovrin/models/ggerganov/whisper.cpp/openai_whisper-base.en/ggml-base.en.bin";
    const Check check = named(DoctorReport::run(HotkeyKey::rightControl, given), "speech model");
    EXPECT_EQ(check.status,
              CheckStatus::warn("none downloaded; the last start could not get one: the model hub cannot be reached: timed out"));
    EXPECT_EQ(check.remediation, "tovrin models download whisper-base, or put ggml-base.en.bin by hand in "
                                 "/home/ana/.local/share/tovrin/models/ggerganov/whisper.cpp/openai_whisper-base.en");
}

TEST_F(DoctorFixture, aCacheFolderLinkedIntoDocumentsWarns) {
    const auto documents = folder / "home" / "Documents" / "tovrin-data";
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(folder / "home" / ".local" / "share");
    std::filesystem::create_symlink(documents, folder / "home" / ".local" / "share" / "tovrin");
    const auto check = named(DoctorReport::run(HotkeyKey::rightControl, inputs()), "model cache");
    EXPECT_EQ(check.name, "model cache (" + (folder / "home" / ".local" / "share" / "tovrin").string() + ")");
    EXPECT_EQ(check.status.kind, CheckStatus::Kind::warn);
    EXPECT_TRUE(check.status.detail.starts_with("resolves to " + documents.string()));
}

TEST_F(DoctorFixture, printedForm) {
    std::ostringstream out;
    DoctorReport::print({{"microphone", CheckStatus::fail("no sound server"), "start PulseAudio"},
                         {"agents", CheckStatus::warn("none"), std::nullopt},
                         {"X11 display", CheckStatus::ok(), std::nullopt}},
                        out);
    EXPECT_EQ(out.str(), "✗ microphone: no sound server\n    → start PulseAudio\n! agents: none\n✓ X11 display: ok\n");
}

TEST_F(DoctorFixture, startupChecksStopOnAFailureAndCheckTheModel) {
    LogCapture log;
    std::ostringstream out;
    EXPECT_EQ(StartupChecks::run(std::nullopt, std::nullopt, false, inputs(), out).id,
              ModelRegistry::recommended()->id);
    EXPECT_EQ(StartupChecks::run(ModelRegistry::models().back().id, std::nullopt, false, inputs(), out).id,
              ModelRegistry::models().back().id);
    try {
        StartupChecks::run("no-such-model", std::nullopt, true, inputs(), out);
        FAIL() << "an unknown model starts nothing";
    } catch (const StartupFailure& failure) {
        EXPECT_EQ(failure.errorCase(), StartupFailure::Case::unknownModel);
    }
    facilities.soundAnswer = {};
    try {
        StartupChecks::run(std::nullopt, std::nullopt, false, inputs(), out);
        FAIL() << "a failed check starts nothing";
    } catch (const StartupFailure& failure) {
        EXPECT_EQ(failure.errorCase(), StartupFailure::Case::checksFailed);
    }
    EXPECT_TRUE(log.contains("startup checks failed:"));
    EXPECT_NE(out.str().find("✗ microphone: no sound server"), std::string::npos);
    EXPECT_NO_THROW(StartupChecks::run(std::nullopt, std::nullopt, true, inputs(), out));
}

TEST_F(DoctorFixture, theCalendarsLineCountsTheCalendarsOrSaysWhatIsMissing) {
    const struct {
        const char* name;
        DoctorReport::CalendarStoreFinding finding;
        std::string printed;
    } cases[] = {
        {"three", {.calendars = 3}, "✓ calendars: 3 calendars on this computer read\n"},
        {"one", {.calendars = 1}, "✓ calendars: 1 calendar on this computer read\n"},
        {"no store", {.calendars = std::nullopt},
         "! calendars: evolution-data-server is missing or does not start\n"
         "    → install the package evolution-data-server to read the calendars on this computer\n"},
        {"no session bus", {.calendars = std::nullopt, .sessionBus = false},
         "! calendars: no session bus to start the calendar store on\n"
         "    → run tovrin inside a desktop session, whose D-Bus session bus (DBUS_SESSION_BUS_ADDRESS) starts "
         "evolution-data-server\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto given = inputs();
        given.localCalendars = [&c] { return c.finding; };
        const auto checks = DoctorReport::run(HotkeyKey::rightControl, given);
        EXPECT_TRUE(DoctorReport::allOK(checks)) << "a computer without calendars still dictates";
        std::ostringstream out;
        DoctorReport::print({named(checks, "calendars")}, out);
        EXPECT_EQ(out.str(), c.printed);
    }
}

} // namespace
} // namespace tovrin
