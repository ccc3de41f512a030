#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream stream(file);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// A report the run wrote, with its keys counted and checked to stand in sorted order as written
// (an empty report where the count is wrong, so that the checks after it fail too).
Json sortedReport(const fs::path& file, std::size_t keys) {
    const std::string text = contents(file);
    Json report = Json::parse(text);
    EXPECT_EQ(report.size(), keys) << file;
    if (report.size() != keys) return Json::object();
    std::size_t before = 0;
    for (const auto& [key, value] : report.items()) {
        const auto at = text.find("\"" + key + "\"");
        EXPECT_GT(at, before) << key << " is out of order";
        before = at;
    }
    return report;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The run's pictures `name`-light and -dark match their golden pictures pixel for pixel: the
// clock, time zone and locale of the run are fixed.
void expectGoldenPair(const fs::path& out, const std::string& name) {
    for (const char* variant : {"-light", "-dark"}) {
        SCOPED_TRACE(name + variant);
        const QImage picture(QString::fromStdString((out / (name + variant + ".png")).string()));
        ASSERT_FALSE(picture.isNull());
        expectMatchesGolden(picture.convertToFormat(QImage::Format_ARGB32), "DesignSnapshot/" + name + variant);
    }
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The pictures of one pass of the default group, in the order they are taken.
const std::vector<std::string> defaultPictures{
    "home",          "home-focus",           "detail-summary",        "detail-transcript", "detail-select",
    "detail-popover", "detail-transcribing", "detail-writing",        "detail-summary-limit",
    "detail-summary-failed", "ask",          "team",                  "settings-general",  "settings-dictation",
    "settings-recording", "settings-integrations", "account-hosted",   "account-bucket",    "home-plans",
    "team-storage"};

// Runs the command offscreen in a home of its own, with sentinels where the user's settings,
// user defaults and calendar tokens live; nothing of them may change.
class DesignRun : public ::testing::Test {
protected:
    DesignRun() {
        environment = ChildProcess::homeIn(folder / "root");
        environment["QT_QPA_PLATFORM"] = "offscreen";
        environment["TZ"] = "UTC";
        environment["LANG"] = "en_US.UTF-8";
        environment["XDG_RUNTIME_DIR"] = (folder / "runtime").string();
        environment["TOVRIN_DESIGN_NOW"] = "2026-06-10T15:00:00Z";
        // No session bus: a keyring or portal call would fail instead of reaching the desktop's.
        environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (folder / "no-bus").string();
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        const fs::path config = fs::path(environment["XDG_CONFIG_HOME"]) / "tovrin";
        fs::create_directories(config);
        sentinels = {config / "settings.json", config / "user-defaults.json", config / "calendar-accounts.json"};
        for (const auto& file : sentinels) std::ofstream(file) << "{\"sentinel\": \"" << file.filename().string() << "\"}";
    }

    ChildProcess::Result design(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "design-snapshot");
        return ChildProcess::run(TOVRIN_EXECUTABLE, arguments, environment, std::chrono::seconds(180));
    }

    void expectSentinelsUntouched() {
        for (const auto& file : sentinels) {
            SCOPED_TRACE(file.string());
            EXPECT_EQ(contents(file), "{\"sentinel\": \"" + file.filename().string() + "\"}");
        }
        EXPECT_TRUE(namesIn(folder / "runtime").empty()) << "the workspace was left behind";
        for (const auto& entry : fs::recursive_directory_iterator(folder / "root"))
            EXPECT_EQ(entry.path().filename().string().rfind("tovrin-design-", 0), std::string::npos) << entry.path();
    }

    TemporaryFolder folder;
    ChildProcess::Environment environment;
    std::vector<fs::path> sentinels;
};

TEST_F(DesignRun, theDefaultGroupTakesItsPicturesInBothPassesAndLeavesNothingBehind) {
    const fs::path out = folder / "out" / "nested";
    const auto result = design({out.string()});
    ASSERT_EQ(result.exitCode, 0) << result.error;

    ASSERT_EQ(defaultPictures.size(), 20u);
    std::set<std::string> expected{"capture-log.txt"};
    std::vector<std::string> expectedLog;
    for (const char* variant : {"light", "dark"})
        for (const auto& picture : defaultPictures) {
            expected.insert(picture + "-" + variant + ".png");
            // The popover is a window of its own, drawn together with the recordings window;
            // the focused ask bar is the one text field with its caret.
            expectedLog.push_back(picture + "-" + variant +
                                  (picture == "detail-popover" ? ": qt composite (offscreen)"
                                   : picture == "home-focus"   ? ": qt render (a text caret shows)"
                                                               : ": qt render"));
        }
    EXPECT_EQ(namesIn(out), expected) << "exactly the named files, nothing else";
    const std::string log = contents(out / "capture-log.txt");
    EXPECT_EQ(linesOf(log), expectedLog);
    EXPECT_NE(log.back(), '\n');

    // Each picture is its window's size at pixel ratio 1.
    const std::map<std::string, QSize> sizes{{"home", {1120, 760}},           {"settings-general", {780, 532}},
                                             {"home-plans", {1120, 760}},     {"detail-summary", {1120, 760}},
                                             {"detail-popover", {1120, 760}}, {"ask", {1120, 760}},
                                             {"team", {1120, 760}}};
    for (const auto& [picture, size] : sizes) {
        SCOPED_TRACE(picture);
        const QImage light(QString::fromStdString((out / (picture + "-light.png")).string()));
        EXPECT_EQ(light.size(), size);
        const QImage dark(QString::fromStdString((out / (picture + "-dark.png")).string()));
        EXPECT_EQ(dark.size(), size);
        EXPECT_NE(light, dark) << "the passes differ in appearance";
    }
    // Each state shows something of its own: the focused bar, the other tab, the picked tasks,
    // the popover, each processing step and failure.
    const auto picture = [&out](const std::string& name) {
        return QImage(QString::fromStdString((out / (name + "-light.png")).string()));
    };
    for (std::size_t index = 1; index < 12; ++index) {
        SCOPED_TRACE(defaultPictures[index - 1] + " / " + defaultPictures[index]);
        EXPECT_NE(picture(defaultPictures[index - 1]), picture(defaultPictures[index]));
    }
    expectGoldenPair(out, "home");
    expectSentinelsUntouched();
}

TEST_F(DesignRun, theAccountGroupWinsOverEveryOtherOptionInBothPasses) {
    std::vector<std::string> pictures{"welcome-returning-account", "account-menu-local", "account-menu-bucket"};
    const char* states[] = {"disconnected", "loading", "connecting", "connected", "limited", "error", "unavailable"};
    for (const char* state : states) pictures.push_back(std::string("settings-account-") + state);
    for (const char* state : states) pictures.push_back(std::string("welcome-account-") + state);
    for (const char* state : {"disconnected", "connected"})
        for (const char* position : {"top", "bottom"})
            pictures.push_back(std::string("welcome-setup-") + state + "-" + position);
    ASSERT_EQ(pictures.size(), 21u);

    const fs::path out = folder / "out";
    const auto result = design({out.string(), "--account", "--meeting-widgets", "--dictation", "--agenda-days"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    std::set<std::string> expected{"capture-log.txt"};
    std::vector<std::string> expectedLog;
    for (const char* variant : {"light", "dark"})
        for (const auto& picture : pictures) {
            // The setup step fits its window: scrolled to the bottom it would be its top again.
            if (picture.ends_with("-bottom")) {
                expectedLog.push_back(picture + "-" + variant +
                                      ": not taken: the step fits its window, as in the top picture");
                continue;
            }
            expected.insert(picture + "-" + variant + ".png");
            expectedLog.push_back(picture + "-" + variant + ": qt render");
        }
    EXPECT_EQ(namesIn(out), expected);
    EXPECT_EQ(linesOf(contents(out / "capture-log.txt")), expectedLog);
    const std::map<std::string, QSize> sizes{{"welcome-account-connected", {420, 900}},
                                             {"welcome-setup-connected-top", {420, 688}},
                                             {"welcome-returning-account", {420, 508}},
                                             {"settings-account-error", {780, 532}}};
    for (const auto& [picture, size] : sizes) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(QImage(QString::fromStdString((out / (picture + "-dark.png")).string())).size(), size);
    }
    expectGoldenPair(out, "welcome-setup-connected-top");
    expectSentinelsUntouched();
}

TEST_F(DesignRun, theMeetingWidgetGroupProbesTheFilterOnceAndPicturesThePill) {
    const std::vector<std::string> pictures{"widget-recording",         "widget-waveform-normal-paired",
                                            "widget-waveform-reduced-paired", "widget-recording-warning",
                                            "widget-waveform-high",     "widget-waveform-silent",
                                            "widget-waveform-mic-only", "widget-waveform-system-only"};
    const fs::path out = folder / "out";
    const auto result = design({out.string(), "--meeting-widgets", "--agenda"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    std::set<std::string> expected{"capture-log.txt",           "meeting-filter-probe.json",
                                   "waveform-motion-light.json", "waveform-motion-dark.json",
                                   "widget-motion-light.json",   "widget-motion-dark.json"};
    std::vector<std::string> expectedLog;
    auto all = pictures;
    for (int frame = 0; frame < 22; ++frame)
        all.push_back("widget-waveform-frame-" + std::string(frame < 10 ? "0" : "") + std::to_string(frame));
    for (const char* picture : {"widget-opening-meeting", "widget-call-offer", "widget-meeting", "widget-meeting-long",
                                "widget-meeting-no-link", "widget-meeting-empty-title", "widget-meeting-now",
                                "widget-meeting-started", "widget-meeting-reduced"})
        all.push_back(picture);
    std::vector<std::string> logPrefixes;
    for (const char* variant : {"light", "dark"}) {
        for (const auto& picture : all) {
            expected.insert(picture + "-" + variant + ".png");
            logPrefixes.push_back(picture + "-" + variant + ": qt render");
            EXPECT_EQ(QImage(QString::fromStdString((out / (picture + "-" + variant + ".png")).string())).size(),
                      QSize(520, 72));
        }
        // The enter samples name their file themselves and say when their alpha was read.
        for (int sample = 0; sample < 6; ++sample) {
            const std::string name = "widget-enter-sample-" + std::to_string(sample) + "-" + variant + ".png";
            expected.insert(name);
            logPrefixes.push_back(name + ": qt render, alpha sampled at ");
            EXPECT_EQ(QImage(QString::fromStdString((out / name).string())).size(), QSize(520, 72));
        }
        expected.insert(std::string("widget-settings-") + variant + ".png");
        logPrefixes.push_back(std::string("widget-settings-") + variant + ": qt render");
    }
    EXPECT_EQ(expected.size(), 2u * 46u + 6u);
    EXPECT_EQ(namesIn(out), expected);
    const auto lines = linesOf(contents(out / "capture-log.txt"));
    ASSERT_EQ(lines.size(), logPrefixes.size());
    for (std::size_t line = 0; line < lines.size(); ++line) {
        EXPECT_EQ(lines[line].rfind(logPrefixes[line], 0), 0u) << lines[line];
        if (lines[line].find("alpha sampled at") != std::string::npos) {
            EXPECT_EQ(lines[line].substr(lines[line].size() - 2), "ms") << lines[line];
        }
    }
    EXPECT_EQ(QImage(QString::fromStdString((out / "widget-settings-light.png").string())).size(), QSize(780, 532));
    // Offscreen no window is ever listed for recording.
    const Json probe = Json::parse(contents(out / "meeting-filter-probe.json"));
    EXPECT_EQ(probe, (Json{{"listed", false}, {"waitedMS", 0}, {"window", "recordings"}}));
    // The pill's meters follow the scene's clock, so the fed levels make the same bars however
    // loaded the machine is.
    expectGoldenPair(out, "widget-waveform-high");
    for (const char* variant : {"light", "dark"}) {
        SCOPED_TRACE(variant);
        const std::string text = contents(out / ("waveform-motion-" + std::string(variant) + ".json"));
        EXPECT_LT(text.find("\"frames\""), text.find("\"sampleInterval\""));
        const Json report = Json::parse(text);
        EXPECT_EQ(report.size(), 2u);
        EXPECT_EQ(report.at("sampleInterval"), 0.06);
        const Json& frames = report.at("frames");
        ASSERT_EQ(frames.size(), 22u);
        double before = 0;
        for (int frame = 0; frame < 22; ++frame) {
            EXPECT_EQ(frames[frame].size(), 2u);
            EXPECT_EQ(frames[frame].at("frame"), frame);
            const double elapsed = frames[frame].at("elapsed").get<double>();
            EXPECT_GT(elapsed, before);
            before = elapsed;
        }
        EXPECT_GE(frames[0].at("elapsed").get<double>(), 0.065);
    }
    for (const char* variant : {"light", "dark"}) {
        SCOPED_TRACE(variant);
        const Json report = sortedReport(out / ("widget-motion-" + std::string(variant) + ".json"), 17);
        ASSERT_EQ(report.size(), 17u);
        // Both acceptances ran the prepared recording; with reduced motion the one panel was up
        // and gone at once.
        EXPECT_EQ(report["fixtureRecordActions"], 2);
        EXPECT_EQ(report["singlePanelReused"], true);
        EXPECT_EQ(report["immediateReducedVisible"], true);
        EXPECT_EQ(report["immediateReducedHidden"], true);

        const Json& frames = report["frames"];
        ASSERT_EQ(frames.size(), 10u);
        const int requested[] = {0, 30, 60, 90, 120, 180, 0, 60, 120, 180};
        double alpha = 0;
        for (int index = 0; index < 10; ++index) {
            SCOPED_TRACE(index);
            const Json& frame = frames[index];
            const bool entering = index < 6;
            EXPECT_EQ(frame["phase"], entering ? "enter" : "exit");
            EXPECT_EQ(frame[entering ? "requestedMS" : "targetMS"], requested[index]);
            // Truncated to whole milliseconds, a sample on time may read one less.
            EXPECT_GE(frame["elapsedMS"].get<int>(), requested[index] - 1) << "a sample is never early";
            const double now = frame["alpha"].get<double>();
            if (index == 6) alpha = 1;
            if (entering) {
                EXPECT_GE(now, alpha) << "fading in, the alpha only rises";
            } else {
                EXPECT_LE(now, alpha) << "fading out, the alpha only falls";
            }
            alpha = now;
            if (entering) {
                EXPECT_EQ(frame["capture"], "widget-enter-sample-" + std::to_string(index) + "-" + variant + ".png");
            }
        }
        // How far the fades got by each sample depends on how busy the machine was; the pill
        // starts from nothing and ends gone all the same.
        EXPECT_EQ(frames[0]["alpha"], 0.0);

        // The timeline follows the scenarios in order, each step under the scenario it ran in.
        const std::vector<std::string> order{"entry", "exit", "prepare-acceptance", "acceptance",
                                             "reduced-exit", "reduced-entry", "reduced-acceptance",
                                             "reduced-final-exit"};
        std::size_t scenario = 0;
        bool recordingFadedIn = false;
        for (const Json& step : report["runtimeTimeline"]) {
            ASSERT_EQ(step.size(), 7u);
            const auto at = std::find(order.begin(), order.end(), step["scenario"].get<std::string>());
            ASSERT_NE(at, order.end()) << step.dump();
            EXPECT_GE(static_cast<std::size_t>(at - order.begin()), scenario) << step.dump();
            scenario = static_cast<std::size_t>(at - order.begin());
            if (step["scenario"] == "acceptance" && step["mode"] == "recording" && step["edge"] == "enter")
                recordingFadedIn = true;
        }
        EXPECT_EQ(order[scenario], "reduced-final-exit");
        // With reduced motion the pill settles within the call: up for the entry, gone after.
        std::map<std::string, Json> lastOf;
        for (const Json& step : report["runtimeTimeline"]) lastOf[step["scenario"].get<std::string>()] = step;
        EXPECT_EQ(lastOf["reduced-entry"]["alpha"], 1.0);
        EXPECT_EQ(lastOf["reduced-entry"]["visible"], true);
        EXPECT_EQ(lastOf["reduced-final-exit"]["visible"], false);
        EXPECT_TRUE(recordingFadedIn) << "the accepted reminder turns into the recording pill";
    }
    expectSentinelsUntouched();
}

TEST_F(DesignRun, theDictationGroupPicturesThePillInEachStateAndOutcome) {
    const std::vector<std::string> pictures{"pill-dictating", "pill-dictating-note", "pill-hands-free",
                                            "pill-transcribing", "pill-pasted", "pill-saved",
                                            "pill-saved-asleep", "pill-saved-secure", "pill-copied",
                                            "pill-recording", "pill-recording-dim", "pill-transcript", "pill-voice-note",
                                            "pill-recording-silent", "pill-call-offer", "dictation-home",
                                            "dictations", "voice-note", "settings-dictation", "settings-general",
                                            "welcome"};
    const fs::path out = folder / "out";
    const auto result = design({out.string(), "--dictation", "--column"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.error.find("This plugin does not support"), std::string::npos);
    // --column still makes the long samples and their evidence card, though its pictures give way.
    std::set<std::string> expected{"capture-log.txt", "column-audio-card.png"};
    std::vector<std::string> expectedLog{"column-audio-card: qt render (the evidence card exporter)"};
    for (const char* variant : {"light", "dark"})
        for (const auto& picture : pictures) {
            // The setup step fits its window: scrolled to the bottom it would be its top again.
            if (picture.ends_with("-bottom")) {
                expectedLog.push_back(picture + "-" + variant +
                                      ": not taken: the step fits its window, as in the top picture");
                continue;
            }
            expected.insert(picture + "-" + variant + ".png");
            expectedLog.push_back(picture + "-" + variant + ": qt render");
        }
    EXPECT_EQ(namesIn(out), expected);
    EXPECT_EQ(linesOf(contents(out / "capture-log.txt")), expectedLog);
    EXPECT_EQ(QImage(QString::fromStdString((out / "welcome-dark.png").string())).size(), QSize(420, 900));
    for (const char* picture : {"dictation-home", "dictations", "voice-note"})
        EXPECT_EQ(QImage(QString::fromStdString((out / (std::string(picture) + "-dark.png")).string())).size(),
                  QSize(1120, 760));
    ASSERT_EQ(pictures.size(), 21u);
    // The seeded dictations and the voice note are pages of their own.
    const auto light = [&out](const char* name) {
        return QImage(QString::fromStdString((out / (std::string(name) + "-light.png")).string()));
    };
    EXPECT_NE(light("dictation-home"), light("dictations"));
    EXPECT_NE(light("dictations"), light("voice-note"));
    expectSentinelsUntouched();
}

TEST_F(DesignRun, aGivenRecordingIsShownFirstFromItsCopy) {
    const fs::path recording = folder / "Standup";
    fs::create_directories(recording);
    RecordingInfo info;
    info.id = "Standup";
    info.title = "Standup of the day";
    info.shared = true;
    std::ofstream(recording / "recording.json") << info.encoded();
    const std::string before = contents(recording / "recording.json");

    const fs::path out = folder / "out";
    const auto result = design({out.string(), "--recording", recording.string(), "--notes",
                                (folder / "missing.md").string()});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    const auto lines = linesOf(contents(out / "capture-log.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "meeting-light: qt render");
    EXPECT_EQ(lines.at(1), "meeting-narrow-light: qt render");
    EXPECT_EQ(lines.at(2), "home-light: qt render");
    EXPECT_EQ(QImage(QString::fromStdString((out / "meeting-narrow-dark.png").string())).size(), QSize(859, 760));
    EXPECT_EQ(QImage(QString::fromStdString((out / "home-dark.png").string())).size(), QSize(1120, 760));
    EXPECT_NE(result.error.find("--notes names no file"), std::string::npos) << result.error;
    EXPECT_EQ(contents(recording / "recording.json"), before);
    expectSentinelsUntouched();
}

TEST_F(DesignRun, badInputIsRefusedWithItsMessageAndCode) {
    std::ofstream(folder / "a-file") << "not a folder";
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"calendar service spelled otherwise", {"--calendar-auth", "Google"}, 64,
         "calendar-auth must be google or outlook"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto arguments = c.arguments;
        arguments.insert(arguments.begin(), (folder / "out").string());
        const auto result = design(arguments);
        EXPECT_EQ(result.exitCode, c.code);
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
        EXPECT_TRUE(namesIn(folder / "out").empty());
    }
    const auto intoFile = design({(folder / "a-file").string()});
    EXPECT_EQ(intoFile.exitCode, 1);
    EXPECT_NE(intoFile.error.find("warning: design: the output folder cannot be made"), std::string::npos);
    EXPECT_EQ(contents(folder / "a-file"), "not a folder");
    expectSentinelsUntouched();
}

// The calendar checks, run from the build folder (which ships no client) and from an
// installed tree whose packaged clients name Google only; the user's own client file names
// Outlook and must not count. The sign-in goes as far as the browser, which it never opens.
TEST_F(DesignRun, theCalendarChecksUseThePackagedClientsOnlyAndStopAtTheBrowser) {
    const fs::path config = fs::path(environment["XDG_CONFIG_HOME"]) / "tovrin";
    std::ofstream(config / "calendar-oauth.json") << R"({"outlook": {"clientID": "users-own-client"}})";
    const fs::path tree = folder / "tree";
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "share" / "tovrin");
    fs::create_hard_link(TOVRIN_EXECUTABLE, tree / "bin" / "tovrin");
    std::ofstream(tree / "share" / "tovrin" / "CalendarOAuth.json")
        << R"({"google": {"clientID": "packaged-client.example", "clientSecret": "packaged-secret"}})";
    const fs::path both = folder / "both";
    fs::create_directories(both / "bin");
    fs::create_directories(both / "share" / "tovrin");
    fs::create_hard_link(TOVRIN_EXECUTABLE, both / "bin" / "tovrin");
    std::ofstream(both / "share" / "tovrin" / "CalendarOAuth.json")
        << R"({"google": {"clientID": "packaged-client.example"}, "outlook": {"clientID": "packaged-outlook"}})";

    struct Case {
        const char* name;
        fs::path program;
        std::vector<std::string> arguments;
        int code;
        const char* line;
    };
    const fs::path installed = tree / "bin" / "tovrin";
    const Case cases[] = {
        {"no client ships with the build folder", TOVRIN_EXECUTABLE, {"--calendar-auth", "google"}, 1,
         "calendar-auth-google: no calendar client is configured"},
        {"the packaged client reaches the browser", installed, {"--calendar-auth", "google"}, 0,
         "calendar-auth-google: would open https://accounts.google.com/o/oauth2/v2/auth (not opened)"},
        {"the user's own client is not the packaged one", installed, {"--calendar-auth", "outlook"}, 1,
         "calendar-auth-outlook: no calendar client is configured"},
        {"no client ships to check", TOVRIN_EXECUTABLE, {"--calendar-distribution"}, 1,
         "calendar-distribution: no calendar client is configured"},
        {"one of the two providers ships", installed, {"--calendar-distribution"}, 1,
         "calendar-distribution: not shipped: outlook"},
        {"both providers ship", both / "bin" / "tovrin", {"--calendar-distribution"}, 0,
         "calendar-distribution: every provider's client ships with the program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = folder / ("out-" + std::string(c.name));
        std::vector<std::string> arguments{"design-snapshot", out.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = ChildProcess::run(c.program, arguments, environment, std::chrono::seconds(60));
        EXPECT_EQ(result.exitCode, c.code) << result.error;
        const std::string line = c.line;
        EXPECT_EQ(contents(out / "capture-log.txt"), line);
        const std::string check = line.substr(0, line.find(':'));
        const Json report = Json::parse(contents(out / (check + ".json")));
        if (c.code != 0) {
            EXPECT_NE(result.error.find(line.substr(line.find(": ") + 2)), std::string::npos) << result.error;
            continue;
        }
        if (check == "calendar-distribution") {
            EXPECT_EQ(report["google"]["request"], true) << report.dump();
            EXPECT_EQ(report["outlook"]["request"], true) << report.dump();
            continue;
        }
        EXPECT_EQ(report["provider"], "google");
        const std::string opens = report["wouldOpen"];
        EXPECT_NE(opens.find("client_id=packaged-client.example"), std::string::npos) << opens;
        EXPECT_NE(opens.find("redirect_uri=http"), std::string::npos) << opens;
        EXPECT_NE(opens.find("127.0.0.1"), std::string::npos) << "the redirect comes back to this computer: " << opens;
        EXPECT_EQ(opens.find("packaged-secret"), std::string::npos) << "the secret goes only to the token endpoint";
        EXPECT_EQ(report.dump().find("packaged-secret"), std::string::npos);
    }
    expectSentinelsUntouched();
}

// The confirmations of a move to the Trash are asked over the run's own sample library, pictured
// and cancelled: every fixture file is still there and nothing reached the Trash.
TEST_F(DesignRun, theTrashCheckPicturesEachConfirmationAndMovesNothing) {
    const fs::path out = folder / "out";
    const auto result = design({out.string(), "--trash-confirmation"});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"capture-log.txt", "trash-confirmation.json", "trash-one-light.png",
                                                   "trash-one-dark.png", "trash-several-light.png",
                                                   "trash-several-dark.png"}));
    EXPECT_EQ(linesOf(contents(out / "capture-log.txt")),
              (std::vector<std::string>{"trash-one-light: qt render", "trash-several-light: qt render",
                                        "trash-one-dark: qt render", "trash-several-dark: qt render",
                                        "trash-confirmation: each confirmation asked, Cancel first; nothing moved "
                                        "to the Trash"}));
    const Json report = Json::parse(contents(out / "trash-confirmation.json"));
    EXPECT_EQ(report["moved"], 0);
    EXPECT_GT(report["fixtures"]["files"], 0);
    EXPECT_EQ(report["fixtures"]["gone"], 0);
    EXPECT_EQ(std::string(report["trash-several"]["title"]), "Move 3 recordings to the Trash?");
    for (const char* asked : {"trash-one", "trash-several"}) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(report[asked]["default"], "Cancel") << "Return keeps the recordings";
        EXPECT_EQ(report[asked]["buttons"].size(), 2u);
        const std::string title = report[asked]["title"];
        EXPECT_TRUE(title.starts_with("Move ") && title.ends_with(" to the Trash?")) << title;
    }
    const QImage alert(QString::fromStdString((out / "trash-one-light.png").string()));
    EXPECT_GT(alert.width(), 200);
    EXPECT_GT(alert.height(), 80);
    expectSentinelsUntouched();
}

// The badge pictures come from the folder given, and each way the folder falls short of two
// usable pictures fails the check with its reason and no picture; the source check fails
// where no X display can hold its windows (the run is offscreen here).
TEST_F(DesignRun, thePictureChecksHoldOnlyWithWhatTheyCheck) {
    const auto picture = [](const fs::path& file, int side) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(QColor(220, 90, 40));
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    };
    const fs::path both = folder / "both";
    const fs::path noCompany = folder / "no-company";
    const fs::path notPictures = folder / "not-pictures";
    const fs::path tooLarge = folder / "too-large";
    for (const auto& made : {both, noCompany, notPictures, tooLarge}) fs::create_directories(made);
    picture(both / "person.png", 64);
    picture(both / "company.png", 32);
    picture(noCompany / "person.png", 64);
    std::ofstream(notPictures / "person.png") << "not a picture";
    picture(notPictures / "company.png", 32);
    picture(tooLarge / "person.png", 64);
    picture(tooLarge / "company.png", 2048); // wider than a badge picture may be

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int code;
        std::string line;
    };
    const Case cases[] = {
        {"both pictures", {"--meeting-identity-images", both.string()}, 0,
         "meeting-identity-images: the person and company badges draw person.png and company.png"},
        {"no company picture", {"--meeting-identity-images", noCompany.string()}, 1,
         "meeting-identity-images: not found: " + (noCompany / "company.png").string()},
        {"a file that is no picture", {"--meeting-identity-images", notPictures.string()}, 1,
         "meeting-identity-images: not a usable badge picture: " + (notPictures / "person.png").string()},
        {"a picture too large", {"--meeting-identity-images", tooLarge.string()}, 1,
         "meeting-identity-images: not a usable badge picture: " + (tooLarge / "company.png").string()},
        {"no X display", {"--source-lifetime"}, 1,
         "source-lifetime: the source windows need an X display (the platform is offscreen)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = folder / ("out-" + std::string(c.name));
        auto arguments = c.arguments;
        arguments.insert(arguments.begin(), out.string());
        const auto result = design(arguments);
        EXPECT_EQ(result.exitCode, c.code) << result.error;
        const auto lines = linesOf(contents(out / "capture-log.txt"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.line);
        const std::string check = c.line.substr(0, c.line.find(':'));
        EXPECT_TRUE(fs::exists(out / (check + ".json")));
        if (c.code != 0) {
            EXPECT_NE(result.error.find(c.line), std::string::npos) << result.error;
            EXPECT_EQ(namesIn(out), (std::set<std::string>{"capture-log.txt", check + ".json"}));
            continue;
        }
        EXPECT_EQ(lines.size(), 3u);
        for (const char* variant : {"light", "dark"}) {
            const QImage badges(QString::fromStdString((out / ("meeting-identity-" + std::string(variant) + ".png")).string()));
            ASSERT_FALSE(badges.isNull()) << variant;
            // The first badge (40 × 40 at 24, 24) is the person's, filled with its picture, not a letter.
            EXPECT_EQ(badges.pixelColor(44, 44), QColor(220, 90, 40)) << variant;
        }
        const Json report = Json::parse(contents(out / "meeting-identity-images.json"));
        EXPECT_EQ(report["badgesDrawn"], true);
    }
    expectSentinelsUntouched();
}

// The day flap pictures of one pass in the order they are taken, with their window's size.
std::vector<std::pair<std::string, QSize>> flapPictures() {
    const QSize wide(1380, 850);
    const QSize compact(820, 760);
    std::vector<std::pair<std::string, QSize>> pictures{{"flap-ready", wide}};
    for (int ms = 0; ms <= 900; ms += 50) pictures.push_back({"flap-" + std::to_string(ms) + "ms", wide});
    for (int ms : {24, 68, 132, 180, 240, 294, 322, 348, 350, 378, 406, 456, 518, 574, 618, 682, 726, 790, 834, 844,
                   848, 862, 876, 888, 2000})
        pictures.push_back({"flap-" + std::to_string(ms) + "ms", wide});
    pictures.push_back({"flap-reduced", wide});
    pictures.push_back({"flap-compact-collapsed", compact});
    for (int ms : {68, 132, 180, 294, 348, 406, 456, 618, 682, 726, 834, 888, 900})
        pictures.push_back({"flap-compact-" + std::to_string(ms) + "ms", compact});
    for (const char* name : {"flap-compact-expanded", "flap-new-year", "flap-day-10", "flap-day-31"})
        pictures.push_back({name, compact});
    for (const char* name : {"flap-tomorrow", "flap-live-settled", "flap-refresh-settled", "flap-reopened-settled",
                             "flap-reduced-opening"})
        pictures.push_back({name, wide});
    return pictures;
}

TEST_F(DesignRun, theFlapMotionGroupHoldsEachMomentThenCountsTheLiveStarts) {
    const auto pictures = flapPictures();
    ASSERT_EQ(pictures.size(), 69u);
    const fs::path out = folder / "out";
    // The agenda panel's own pictures give way to these.
    const auto result = design({out.string(), "--agenda-motion", "--agenda"});
    ASSERT_EQ(result.exitCode, 0) << result.error;

    std::set<std::string> expected{"capture-log.txt"};
    for (const char* variant : {"light", "dark"}) {
        expected.insert(std::string("motion-") + variant + ".json");
        for (const auto& [picture, size] : pictures) {
            const std::string name = picture + "-" + variant;
            expected.insert(name + ".png");
            SCOPED_TRACE(name);
            EXPECT_EQ(QImage(QString::fromStdString((out / (name + ".png")).string())).size(), size);
        }
    }
    EXPECT_EQ(expected.size(), 2u * 68u + 3u) << "flap-350ms is taken twice a pass, into one file";
    EXPECT_EQ(namesIn(out), expected);

    // Every capture has its line, and the settle line sits after the first live picture's.
    const auto lines = linesOf(contents(out / "capture-log.txt"));
    ASSERT_EQ(lines.size(), 2u * 70u);
    std::size_t line = 0;
    for (const char* variant : {"light", "dark"})
        for (const auto& [picture, size] : pictures) {
            EXPECT_EQ(lines[line++], picture + "-" + variant + ": qt render");
            if (picture != "flap-live-settled") continue;
            const std::string settle = lines[line++];
            SCOPED_TRACE(settle);
            EXPECT_EQ(settle.rfind("entrance settled after ", 0), 0u);
            const auto colon = settle.find(" ms: ");
            ASSERT_NE(colon, std::string::npos);
            EXPECT_GE(std::stoi(settle.substr(23, colon - 23)), 1250) << "the wait and the capture are in it";
            EXPECT_EQ(settle.substr(colon + 5), "true");
        }

    const auto picture = [&out](const std::string& name) {
        return QImage(QString::fromStdString((out / (name + "-light.png")).string()));
    };
    const std::pair<const char*, const char*> differing[] = {
        {"flap-ready", "flap-100ms"},           {"flap-100ms", "flap-456ms"},
        {"flap-456ms", "flap-2000ms"},          {"flap-compact-collapsed", "flap-compact-expanded"},
        {"flap-compact-132ms", "flap-compact-collapsed"}, {"flap-new-year", "flap-day-10"},
        {"flap-day-10", "flap-day-31"},         {"flap-2000ms", "flap-tomorrow"}};
    for (const auto& [first, second] : differing) {
        SCOPED_TRACE(std::string(first) + " / " + second);
        EXPECT_NE(picture(first), picture(second));
    }
    // Reduced motion rests on the day at once; a settled live entrance ends on it too.
    EXPECT_EQ(picture("flap-reduced"), picture("flap-2000ms"));
    EXPECT_EQ(picture("flap-900ms"), picture("flap-2000ms"));
    EXPECT_EQ(picture("flap-live-settled"), picture("flap-tomorrow"));
    EXPECT_EQ(picture("flap-reopened-settled"), picture("flap-tomorrow"));

    for (const char* variant : {"light", "dark"}) {
        SCOPED_TRACE(variant);
        const Json report = sortedReport(out / (std::string("motion-") + variant + ".json"), 25);
        ASSERT_EQ(report.size(), 25u);
        EXPECT_EQ(report["panelGapPT"], 1.0);
        EXPECT_EQ(report["renderPoseAngles"].size(), 25u);
        EXPECT_GE(report["reopenNewStarts"].get<int>(), report["refreshFocusReconstructNewStarts"].get<int>());
        int previous = 0;
        int running = 0;
        for (const Json& sample : report["transitions"]) {
            EXPECT_GE(sample["ms"].get<int>(), previous) << "samples are in the order taken";
            previous = sample["ms"].get<int>();
            running += sample["running"].get<bool>() ? 1 : 0;
        }
        // The start of the entrance armed just before the window was hidden is counted by none.
        EXPECT_GE(running, report["initialStarts"].get<int>() + report["reopenNewStarts"].get<int>() +
                               report["reducedMotionNewStarts"].get<int>());
        EXPECT_EQ(report["reducedMotionNewStarts"], 0) << "reduced motion turns nothing";
    }
    expectGoldenPair(out, "flap-350ms");
    expectSentinelsUntouched();
}

TEST_F(DesignRun, theAgendaGroupPicturesTheHomesAgendaAndTheCalendarsPageInEachState) {
    const std::vector<std::pair<std::string, QSize>> pictures{
        {"agenda-wide", {1380, 850}},
        // Asked for 480 points, the window stops at its minimum height.
        {"agenda-footer", {1380, RecordingsWindow::minimumHeight}},
        {"agenda-narrow", {900, 760}},
        {"agenda-narrow-expanded", {900, 760}},
        {"agenda-narrow-three", {900, 760}},
        {"agenda-minimum-expanded", {820, 760}},
        {"agenda-disconnected", {1380, 850}},
        {"agenda-denied", {1380, 850}},
        {"agenda-empty", {1380, 850}},
        {"calendar-settings", {780, 532}},
        {"calendar-settings-disconnected", {780, 532}},
        {"calendar-settings-connecting", {780, 532}},
        {"calendar-settings-expired", {780, 532}},
        {"calendar-settings-mac-denied", {780, 532}},
        {"calendar-settings-apple-connected", {780, 532}},
        {"calendar-settings-apple-connecting", {780, 532}}};
    const fs::path out = folder / "out";
    const auto result = design({out.string(), "--agenda"});
    ASSERT_EQ(result.exitCode, 0) << result.error;

    std::set<std::string> expected{"capture-log.txt"};
    std::vector<std::string> expectedLog;
    for (const char* variant : {"light", "dark"})
        for (const auto& [picture, size] : pictures) {
            const std::string name = picture + "-" + variant;
            expected.insert(name + ".png");
            expectedLog.push_back(name + ": qt render");
            SCOPED_TRACE(name);
            EXPECT_EQ(QImage(QString::fromStdString((out / (name + ".png")).string())).size(), size);
        }
    EXPECT_EQ(namesIn(out), expected);
    EXPECT_EQ(linesOf(contents(out / "capture-log.txt")), expectedLog);

    // Each pose and state changes what the picture shows.
    const auto picture = [&out](const std::string& name) {
        return QImage(QString::fromStdString((out / (name + "-light.png")).string()));
    };
    const std::pair<const char*, const char*> differing[] = {
        {"agenda-narrow", "agenda-narrow-expanded"},
        {"agenda-narrow-expanded", "agenda-narrow-three"},
        {"agenda-wide", "agenda-disconnected"},
        {"agenda-disconnected", "agenda-denied"},
        {"agenda-denied", "agenda-empty"},
        {"calendar-settings", "calendar-settings-disconnected"},
        {"calendar-settings-disconnected", "calendar-settings-connecting"},
        {"calendar-settings-connecting", "calendar-settings-expired"},
        {"calendar-settings-expired", "calendar-settings-mac-denied"},
        {"calendar-settings-mac-denied", "calendar-settings-apple-connected"},
        {"calendar-settings-apple-connected", "calendar-settings-apple-connecting"}};
    for (const auto& [first, second] : differing) {
        SCOPED_TRACE(std::string(first) + " / " + second);
        EXPECT_NE(picture(first), picture(second));
    }
    expectGoldenPair(out, "agenda-wide");
    expectSentinelsUntouched();
}

TEST_F(DesignRun, theAllDaysGroupPicturesTheFlapsAndReportsTheirLiveEntrance) {
    const std::vector<std::pair<std::string, QSize>> pictures{
        {"all-days-start", {1380, 1150}},       {"all-days-mid", {1380, 1150}},
        {"all-days-final", {1380, 1150}},       {"all-days-reduced", {1380, 1150}},
        {"all-days-compact-collapsed", {820, 1100}}, {"all-days-compact-expanded", {820, 1100}},
        {"all-days-live-mid", {1380, 1150}},    {"all-days-live-final", {1380, 1150}}};
    const fs::path out = folder / "out";
    // The agenda panel's own pictures give way to these.
    const auto result = design({out.string(), "--agenda", "--agenda-days"});
    ASSERT_EQ(result.exitCode, 0) << result.error;

    std::set<std::string> expected{"capture-log.txt"};
    std::vector<std::string> expectedLog;
    for (const char* variant : {"light", "dark"}) {
        expected.insert(std::string("all-days-") + variant + ".json");
        for (const auto& [picture, size] : pictures) {
            const std::string name = picture + "-" + variant;
            expected.insert(name + ".png");
            expectedLog.push_back(name + ": qt render");
            SCOPED_TRACE(name);
            EXPECT_EQ(QImage(QString::fromStdString((out / (name + ".png")).string())).size(), size);
        }
    }
    EXPECT_EQ(namesIn(out), expected);
    EXPECT_EQ(linesOf(contents(out / "capture-log.txt")), expectedLog);

    const auto picture = [&out](const std::string& name) {
        return QImage(QString::fromStdString((out / (name + "-light.png")).string()));
    };
    // The flaps turn between the frozen moments; reduced motion shows the final digits at once.
    EXPECT_NE(picture("all-days-start"), picture("all-days-mid"));
    EXPECT_NE(picture("all-days-mid"), picture("all-days-final"));
    EXPECT_EQ(picture("all-days-reduced"), picture("all-days-final"));
    EXPECT_NE(picture("all-days-compact-collapsed"), picture("all-days-compact-expanded"));
    EXPECT_EQ(picture("all-days-live-final"), picture("all-days-final")) << "the live entrance ends on the final digits";
    // The run's wall clock stands still; the live cards turn all the same.
    EXPECT_NE(picture("all-days-live-mid"), picture("all-days-start"));

    // One live start a pass: the later plays, the refresh and the changed meetings start none.
    for (const char* variant : {"light", "dark"}) {
        SCOPED_TRACE(variant);
        const Json report = sortedReport(out / (std::string("all-days-") + variant + ".json"), 11);
        EXPECT_EQ(report["initialStarts"], 1);
        EXPECT_EQ(report["refreshExtraStarts"], 0);
        EXPECT_EQ(report["runningAfterFourHeaders"], true);
        EXPECT_EQ(report["settledAfterCycle"], true);
        EXPECT_EQ(report["dataChangeSettled"], true);
    }
    expectSentinelsUntouched();
}

TEST_F(DesignRun, theLongSampleGroupsOpenTheAudioAndScreenSamplesAndDrawTheEvidenceCard) {
    const QSize wide{1680, 850}, standard{1120, 760}, narrow{859, 760};
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::pair<std::string, QSize>> pictures;
    };
    const Case cases[] = {
        {"column",
         {"--column"},
         {{"column-audio", standard},
          {"column-audio-scrolled", standard},
          {"column-audio-narrow", narrow},
          {"column-long", standard},
          {"column-long-scrolled", standard}}},
        // With both options only the recording view runs.
        {"recording view",
         {"--column", "--recording-view"},
         {{"rv-audio-wide", wide},
          {"rv-audio", standard},
          {"rv-audio-hover", standard},
          {"rv-audio-select", standard},
          {"rv-audio-end", standard},
          {"rv-screen-wide", wide},
          {"rv-screen", standard},
          {"rv-screen-hover", standard},
          {"rv-screen-select", standard},
          {"rv-screen-end", standard},
          {"rv-audio-narrow", narrow}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = folder / c.name;
        std::vector<std::string> arguments{out.string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = design(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.error;

        std::set<std::string> expected{"capture-log.txt", "column-audio-card.png"};
        std::vector<std::string> expectedLog{"column-audio-card: qt render (the evidence card exporter)"};
        for (const char* variant : {"light", "dark"})
            for (const auto& [picture, size] : c.pictures) {
                const std::string name = picture + "-" + variant;
                expected.insert(name + ".png");
                expectedLog.push_back(name + ": qt render");
                SCOPED_TRACE(name);
                EXPECT_EQ(QImage(QString::fromStdString((out / (name + ".png")).string())).size(), size);
            }
        EXPECT_EQ(namesIn(out), expected);
        EXPECT_EQ(linesOf(contents(out / "capture-log.txt")), expectedLog);
        const QImage card(QString::fromStdString((out / "column-audio-card.png").string()));
        EXPECT_FALSE(card.isNull());
        EXPECT_GT(card.width(), card.height()) << "a card is wider than tall";

        const auto picture = [&out](const std::string& name) {
            return QImage(QString::fromStdString((out / (name + "-light.png")).string()));
        };
        // The audio and the screen sample are different recordings; the selection shows.
        if (c.pictures.size() == 11) {
            EXPECT_NE(picture("rv-audio"), picture("rv-screen"));
            for (const char* sample : {"rv-audio", "rv-screen"})
                for (const char* pose : {"-hover", "-select"}) {
                    SCOPED_TRACE(std::string(sample) + pose);
                    EXPECT_NE(picture(sample), picture(std::string(sample) + pose));
                }
        } else {
            EXPECT_NE(picture("column-audio"), picture("column-long"));
        }
        expectSentinelsUntouched();
    }
}

TEST_F(DesignRun, theCommandIsHiddenFromTheHelp) {
    const auto help = ChildProcess::run(TOVRIN_EXECUTABLE, {"--help"}, environment);
    EXPECT_EQ(help.output.find("design-snapshot"), std::string::npos);
    const auto own = ChildProcess::run(TOVRIN_EXECUTABLE, {"design-snapshot", "--help"}, environment);
    EXPECT_NE(own.output.find("Folder for the PNGs."), std::string::npos);
}

} // namespace
} // namespace tovrin
