#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "OrvelCore/Capture/AudioCaptureError.hpp"
#include "OrvelCore/Capture/ScreenRecorder.hpp"
#include "OrvelCore/Platform/MediaWriter.hpp"
#include "OrvelCore/Recording/RecentRecordings.hpp"
#include "OrvelCore/Recording/RecordingAlerts.hpp"
#include "OrvelCore/Recording/RecordingSources.hpp"
#include "OrvelCore/Recording/StopReason.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Support/FakeAlertPresenter.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/FakeScreenSource.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {
namespace {

WindowInfo windowOf(std::string applicationID, ScreenRect frame, std::string title = "Call") {
    return {5, std::move(title), {77, std::move(applicationID), "App"}, frame, true, 0};
}

const ShareableContent twoDisplays{
    {{1, "Left", {0, 0, 1000, 800}, true}, {2, "Right", {1000, 0, 1000, 800}, false}},
    {},
};

TEST(RecordingSources, aBrowsersWindowIsRecordedAloneAndOthersOnTheDisplayHoldingMostOfThem) {
    for (const char* browser :
         {"com.apple.Safari", "firefox", "Google-chrome", "com.google.Chrome.app.abc", "crx_abc"}) {
        SCOPED_TRACE(browser);
        const auto result = RecordingSources::windowFilter(windowOf(browser, {10, 10, 300, 300}), twoDisplays);
        EXPECT_EQ(result.filter.style, CaptureFilter::Style::window);
        EXPECT_FALSE(result.application);
        EXPECT_FALSE(result.window);
    }
    const auto across = RecordingSources::windowFilter(windowOf("zoom", {900, 0, 400, 300}), twoDisplays);
    EXPECT_EQ(across.filter.style, CaptureFilter::Style::display);
    EXPECT_EQ(across.filter.display->id, 2u);
    EXPECT_EQ(across.filter.includedApplications.front().applicationID, "zoom");
    EXPECT_EQ(across.window, WindowID(5));

    const auto even = RecordingSources::windowFilter(windowOf("zoom", {900, 0, 200, 300}), twoDisplays);
    EXPECT_EQ(even.filter.display->id, 1u) << "equal shares keep the display listed first";

    const auto lone = RecordingSources::windowFilter({5, "x", {}, {0, 0, 10, 10}, true, 0}, twoDisplays);
    EXPECT_EQ(lone.filter.style, CaptureFilter::Style::window) << "no application: the window alone";
}

TEST(RecordingSources, sourceNamesAndApplications) {
    EXPECT_EQ(RecordingSources::sourceName(std::nullopt), "Full screen");
    CaptureFilter window{CaptureFilter::Style::window, std::nullopt, {windowOf("zoom", {})}, {}, {}, false};
    EXPECT_EQ(RecordingSources::sourceName(window), "App");
    window.includedWindows[0].application.name.clear();
    EXPECT_EQ(RecordingSources::sourceName(window), "Call");
    window.includedWindows[0].title.clear();
    EXPECT_EQ(RecordingSources::sourceName(window), "Window");
    CaptureFilter display{CaptureFilter::Style::display, twoDisplays.displays[0], {}, {{1, "zoom", "Zoom"}}, {}, false};
    EXPECT_EQ(RecordingSources::sourceName(display), "Full screen");
    EXPECT_FALSE(RecordingSources::sourceApp(display)) << "a display filter has no application";
    CaptureFilter app{CaptureFilter::Style::application, std::nullopt, {}, {{1, "slack", "Slack"}}, {}, false};
    EXPECT_EQ(RecordingSources::sourceName(app), "Slack");
    EXPECT_EQ(RecordingSources::sourceApp(app), (RecordingSources::SourceApp{"Slack", "slack"}));
}

TEST(RecordingSources, windowTitlesFallBackToEveryTitledWindowOfTheApplication) {
    FakeScreenSource screens;
    screens.setContent(
        {{}, {windowOf("zoom", {}, "Zoom Meeting"), windowOf("zoom", {}, ""), windowOf("gedit", {}, "notes")}});
    CaptureFilter window{CaptureFilter::Style::window, std::nullopt, {windowOf("zoom", {}, "")}, {}, {}, false};
    EXPECT_EQ(RecordingSources::windowTitles(window, screens), std::vector<std::string>{"Zoom Meeting"});
    CaptureFilter display{CaptureFilter::Style::display, twoDisplays.displays[0], {}, {}, {}, false};
    EXPECT_TRUE(RecordingSources::windowTitles(display, screens).empty());
}

TEST(RecordingSources, theDisplayUnderThePointerElseThePrimaryOne) {
    FakeScreenSource screens;
    screens.setContent(twoDisplays);
    screens.setPointer(ScreenPoint{1500, 100});
    EXPECT_EQ(RecordingSources::displayUnderMouse(screens), DisplayID(2));
    screens.setPointer(ScreenPoint{5000, 5000});
    EXPECT_EQ(RecordingSources::displayUnderMouse(screens), DisplayID(1));
}

TEST(RecordingSources, onScreenWindowsKeepOrdinaryApplicationWindows) {
    FakeScreenSource screens;
    auto panel = windowOf("gnome-shell", {0, 0, 1000, 30});
    panel.layer = 2;
    screens.setContent({{}, {windowOf("zoom", {0, 0, 100, 50}, ""), panel, {9, "root", {}, {}, true, 0}}});
    const auto windows = RecordingSources::onScreenWindows(screens);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], (MeetingCaptureTarget::Window{5, "zoom", "", 5000}));
}

TEST(RecordingSources, startFailureTextsAndErrorDetails) {
    const auto declined =
        std::make_exception_ptr(ScreenRecorderError(ScreenRecorderError::Case::userDeclined, "declined"));
    EXPECT_EQ(RecordingSources::startFailureMessage(declined), "Allow Screen Recording for Tovrin, then try again");
    EXPECT_EQ(RecordingSources::errorDetail(declined), "declined (ScreenRecorderError -3801)");
    const auto generic = std::make_exception_ptr(std::runtime_error("broken"));
    EXPECT_EQ(RecordingSources::startFailureMessage(generic), "Could not start the recording");
    const auto system = std::make_exception_ptr(std::system_error(ENOSPC, std::generic_category(), "write"));
    EXPECT_EQ(RecordingSources::errorDetail(system).substr(RecordingSources::errorDetail(system).rfind(" (")),
              " (generic 28)");
}

// The alert of a failed start says its message once: a detail that only repeats it is left out.
TEST(RecordingSources, aStartFailureSaysItsMessageOnce) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"no microphone", std::make_exception_ptr(AudioCaptureError(AudioCaptureError::Case::noMicrophone, "none")),
         "No microphone connected", "No hay ningún micrófono conectado"},
        {"a detail of its own", std::make_exception_ptr(std::runtime_error("broken")),
         "Could not start the recording\n\nbroken (Tovrin 0)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingSources::startFailureText(c.error), c.english);
        if (!c.spanish) continue;
        useInterfaceLanguage("es");
        EXPECT_EQ(RecordingSources::startFailureText(c.error), c.spanish);
        useInterfaceLanguage("en");
    }
}

// A full disk reaches the stop's alert through the detail: it is told in words, with what to
// do, whichever layer saw it; other failures keep their own description and no advice.
TEST(RecordingSources, aFullDiskIsToldInWordsWithWhatToDo) {
    using Writer = MediaWriterError;
    const std::string advice =
        "Free some space on the disk that holds the recordings, then start a new recording.";
    const struct {
        std::exception_ptr error;
        std::string detail;
        std::string advice;
    } cases[] = {
        {std::make_exception_ptr(Writer(Writer::Case::writeFailed, "cannot write a.mp4: No space left on device",
                                        ENOSPC)),
         "the disk is full (MediaWriterError 2)", advice},
        {std::make_exception_ptr(Writer(Writer::Case::writeFailed, "cannot write a.mp4: Disk quota exceeded", EDQUOT)),
         "the disk is full (MediaWriterError 2)", advice},
        {std::make_exception_ptr(std::filesystem::filesystem_error(
             "cannot write the file", "/v/recording.json", std::make_error_code(std::errc::no_space_on_device))),
         "the disk is full (generic 28)", advice},
        {std::make_exception_ptr(Writer(Writer::Case::writeFailed, "cannot encode: Invalid data", EINVAL)),
         "cannot encode: Invalid data (MediaWriterError 2)", ""},
        {std::make_exception_ptr(Writer(Writer::Case::cannotCreate, "cannot make a picture buffer")),
         "cannot make a picture buffer (MediaWriterError 0)", ""},
    };
    for (const auto& [error, detail, expectedAdvice] : cases) {
        EXPECT_EQ(RecordingSources::errorDetail(error), detail);
        EXPECT_EQ(RecordingSources::stopAdvice(error), expectedAdvice) << detail;
    }
}

TEST(StopReason, logTexts) {
    EXPECT_EQ(StopReason::missing(CaptureWatchdog::Missing::video).text(), "no video arrived");
    EXPECT_EQ(StopReason::missing(CaptureWatchdog::Missing::both).text(), "no video or audio arrived");
    EXPECT_EQ(StopReason::captureStopped("x (y 1)").text(), "capture stopped: x (y 1)");
    EXPECT_EQ(StopReason::closed("Zoom").text(), "Zoom closed");
    EXPECT_EQ(StopReason::user().text(), "by the user");
    EXPECT_EQ(StopReason::quitting().text(), "quitting");
}

TEST(RecentRecordings, statusRules) {
    using Stage = RecordingInfo::Stage;
    using Recent = MenuBarState::Recent;
    struct Case {
        const char* name;
        Stage transcript;
        Stage summary;
        bool current;
        std::optional<std::string> text;
        std::vector<std::string> done;
        Recent::Status expected;
    };
    const std::string twoTasks = "# X\n\n## Tasks\n\n- Send the plan\n- Book the room\n";
    const Case cases[] = {
        {"transcript failed wins", Stage::failed, Stage::failed, false, {}, {}, Recent::Failed{false}},
        {"summary failed", Stage::done, Stage::failed, false, {}, {}, Recent::Failed{true}},
        {"processed with a pending transcript", Stage::pending, Stage::pending, true, {}, {}, Recent::Transcribing{}},
        {"waiting", Stage::pending, Stage::pending, false, {}, {}, Recent::Waiting{}},
        {"transcribed, summary pending", Stage::done, Stage::pending, false, {}, {}, Recent::Waiting{}},
        {"unreadable summary", Stage::done, Stage::done, false, {}, {}, Recent::Ready{0}},
        {"one done", Stage::done, Stage::done, false, twoTasks, {"Send the plan"}, Recent::Ready{1}},
        {"case counts", Stage::done, Stage::done, false, twoTasks, {"send the plan"}, Recent::Ready{2}},
        {"skipped", Stage::skipped, Stage::skipped, false, {}, {}, Recent::Ready{0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInfo record;
        record.transcript = c.transcript;
        record.summary = c.summary;
        record.doneChanges = c.done;
        EXPECT_EQ(RecentRecordings::status(record, c.current, c.text), c.expected);
    }
}

TEST(RecentRecordings, aBugsSectionCountsAsTasksAndNotesWithoutTasksCopyNothing) {
    EXPECT_EQ(RecentRecordings::tasksText("Triage", "# T\n\n## Bugs\n\n- Crash on save [1:02:03]\n"),
              std::optional<std::string>("Triage\n\n1. Crash on save [1:02:03]"));
    EXPECT_FALSE(RecentRecordings::tasksText("Triage", "# T\n\n## Summary\n\nAll good.\n"));
}

struct AlertsFixture {
    AlertsFixture()
        : notifications(notifier, queue, [] { return true; })
        , alerts(presenter, notifications,
                 {.openSettings = [this](Permissions::Step step) { steps.push_back(step); },
                  .relaunch = [this] { ++relaunches; }}) {}
    ManualMainQueue queue;
    FakeNotifier notifier;
    RecordingNotifications notifications;
    FakeAlertPresenter presenter;
    std::vector<Permissions::Step> steps;
    int relaunches = 0;
    RecordingAlerts alerts;
};

TEST(RecordingAlerts, theMicrophoneAlertOpensTheSoundSettingsThenAsksToReopen) {
    AlertsFixture f;
    f.presenter.reply("Open Sound Settings");
    f.presenter.reply("Later");
    f.alerts.permission(RecordingPermissionProblem::microphone);
    EXPECT_EQ(f.presenter.titles(),
              (std::vector<std::string>{"Tovrin can’t use the microphone", "Then reopen Tovrin"}));
    EXPECT_EQ(f.presenter.shown[0].style, Alert::Style::critical);
    EXPECT_EQ(f.presenter.shown[0].buttons,
              (std::vector<std::string>{"Open Sound Settings", "Quit & Reopen", "Cancel"}));
    EXPECT_EQ(f.steps, std::vector<Permissions::Step>{Permissions::Step::openMicrophoneSettings});
    EXPECT_EQ(f.relaunches, 0);

    f.presenter.reply("Quit & Reopen");
    f.alerts.permission(RecordingPermissionProblem::microphone);
    EXPECT_EQ(f.presenter.shown.size(), 3u) << "no reopen alert after Quit & Reopen";
    EXPECT_EQ(f.relaunches, 1);
}

TEST(RecordingAlerts, theScreenAlertOffersNoSettingAndSaysWhatTheDisplayNeeds) {
    AlertsFixture f;
    const std::pair<const char*, int> cases[] = {{"Quit & Reopen", 1}, {"Cancel", 0}, {"closed", 0}};
    for (const auto& [button, relaunches] : cases) {
        SCOPED_TRACE(button);
        f.relaunches = 0;
        f.presenter.reply(button);
        f.alerts.permission(RecordingPermissionProblem::screenRecording);
        const Alert& shown = f.presenter.shown.back();
        EXPECT_EQ(shown.title, "Tovrin can’t record your screen");
        EXPECT_EQ(shown.buttons, (std::vector<std::string>{"Quit & Reopen", "Cancel"}));
        EXPECT_NE(shown.text.find("X11"), std::string::npos) << shown.text;
        EXPECT_NE(shown.text.find("tovrin doctor"), std::string::npos) << shown.text;
        EXPECT_EQ(f.relaunches, relaunches);
    }
    EXPECT_EQ(f.presenter.shown.size(), 3u) << "no reopen alert follows";
    EXPECT_TRUE(f.steps.empty());
}

// No alert of the recordings speaks of another desktop's settings or privacy panes.
TEST(RecordingAlerts, theTextsNameOnlyWhatLinuxHas) {
    AlertsFixture f;
    f.presenter.reply("Open Sound Settings");
    f.presenter.reply("Later");
    f.alerts.permission(RecordingPermissionProblem::microphone);
    f.alerts.permission(RecordingPermissionProblem::screenRecording);
    ASSERT_EQ(f.presenter.shown.size(), 3u);
    for (const Alert& shown : f.presenter.shown) {
        std::string all = shown.title + "\n" + shown.text;
        for (const auto& button : shown.buttons)
            all += "\n" + button;
        for (const char* word : {"macOS", "System Settings", "Applications", "Screen & System Audio"})
            EXPECT_EQ(all.find(word), std::string::npos) << word << " in: " << all;
    }
}

TEST(RecordingAlerts, theNoticeRunsItsActionOnlyForShowRecording) {
    AlertsFixture f;
    f.alerts.notice("Message", "Info", {});
    EXPECT_EQ(f.presenter.shown[0].buttons, std::vector<std::string>{"OK"});
    int shown = 0;
    f.presenter.reply("OK");
    f.alerts.notice("Message", "Info", [&] { ++shown; });
    EXPECT_EQ(shown, 0);
    f.alerts.notice("Message", "Info", [&] { ++shown; });
    EXPECT_EQ(shown, 1);
}

TEST(RecordingAlerts, theCallAudioQuestionAnswersMicOnlyForTheSecondButtonAlone) {
    AlertsFixture f;
    const std::pair<const char*, RecordingAlerts::CallAudio> cases[] = {
        {"Record With Call Audio", RecordingAlerts::CallAudio::withCallAudio},
        {"Mic Only", RecordingAlerts::CallAudio::microphoneOnly},
        {"Cancel", RecordingAlerts::CallAudio::cancel},
        {"closed", RecordingAlerts::CallAudio::cancel},
    };
    for (const auto& [button, answer] : cases) {
        f.presenter.reply(button);
        EXPECT_EQ(f.alerts.askCallAudio("Teams"), answer) << button;
    }
    EXPECT_EQ(f.presenter.shown[0].title, "Record Teams without the call’s audio?");
}

TEST(RecordingAlerts, eachDistinctFallbackIsToldOnce) {
    LogCapture log;
    AlertsFixture f;
    const MicrophoneChoice::Pick fallback{
        "pci", "Built-in", MicrophoneChoice::Pick::Reason::fallback,
        MicrophoneChoice::Pick::PassedOver{"usb", "Headset", MicrophoneChoice::Pick::Why::silent}};
    f.alerts.microphoneFallback(fallback);
    f.alerts.microphoneFallback(fallback);
    auto other = fallback;
    other.passedOver->why = MicrophoneChoice::Pick::Why::disconnected;
    f.alerts.microphoneFallback(other);
    f.alerts.microphoneFallback({"pci", "Built-in", MicrophoneChoice::Pick::Reason::chosen, std::nullopt});
    EXPECT_EQ(f.notifier.posted().size(), 2u);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "microphone: No sound came from Headset. Tovrin uses Built-in for now.",
                               "microphone: Headset isn’t connected. Tovrin uses Built-in until it is back."}));
    EXPECT_EQ(f.notifier.posted()[0].title, "Using Built-in");

    // The memory belongs to the alerts object: another run's alerts tell it again.
    AlertsFixture next;
    next.alerts.microphoneFallback(fallback);
    EXPECT_EQ(next.notifier.posted().size(), 1u);
}

} // namespace
} // namespace tovrin
