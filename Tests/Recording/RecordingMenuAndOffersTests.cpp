#include <gtest/gtest.h>

#include "ControllerFixture.hpp"
#include "OrvelCore/Capture/MicrophoneHealth.hpp"
#include "OrvelCore/Foundation/Files.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

class RecordingOffers : public ControllerFixture {
protected:
    // Zoom in a call: it records from the microphone and shows its meeting window.
    void zoomCall() {
        screens.setContent({{{1, "Screen", {0, 0, 1920, 1080}, true}},
                            {{9, "Zoom Meeting", {321, "zoom", "Zoom"}, {0, 0, 900, 700}, true, 0}}});
        microphoneUsers.set({"us.zoom.xos"});
    }
    // Lets the watcher's passes run for `duration` of virtual time.
    void pass(std::chrono::nanoseconds duration) {
        queue.advanceBy(duration);
        queue.runUntil([&] { return !controller().calls().isScanning(); });
    }
    void offerZoom() {
        zoomCall();
        pass(0s);
        pass(3s);
        ASSERT_TRUE(controller().calls().currentOffer());
    }
};

TEST_F(RecordingOffers, theBlockerAnswersInItsOrder) {
    make();
    auto& calls = controller().calls();
    EXPECT_EQ(calls.blocker(), std::nullopt);
    controller().isDictating = [] { return true; };
    EXPECT_EQ(calls.blocker(), CallOffers::Blocker::dictating);
    controller().calendarReminders().plan.offering = AgendaMeeting{};
    EXPECT_EQ(calls.blocker(), CallOffers::Blocker::disabled);
    controller().calendarReminders().plan.offering.reset();
    controller().isDictating = [] { return false; };
    startRecording();
    EXPECT_EQ(calls.blocker(), CallOffers::Blocker::recording);
    changeSettings([](Settings& s) { s.recording.offerToRecordCalls = false; });
    EXPECT_EQ(calls.blocker(), CallOffers::Blocker::disabled);
    access.allows = false;
    EXPECT_EQ(calls.blocker(), CallOffers::Blocker::disabled);
}

TEST_F(RecordingOffers, aCallSeenForThreeSecondsIsOfferedAndTakingItRecordsItsWindow) {
    make();
    zoomCall();
    pass(0s);
    EXPECT_TRUE(logged("call: Zoom (us.zoom.xos) is using the mic, offering in 3.0s"));
    pass(2900ms);
    EXPECT_FALSE(controller().calls().currentOffer());
    pass(100ms);
    EXPECT_TRUE(logged("call: offering to record Zoom"));
    EXPECT_EQ(controller().indicator().model.mode().kind, IndicatorModel::Mode::Kind::offer);
    controller().indicator().onAcceptOffer();
    runUntilState(State::recording);
    EXPECT_TRUE(logged("call: Zoom offer taken: recording it; not offered again for this call"));
    EXPECT_TRUE(logged("recording: start requested from the Zoom call offer"));
    EXPECT_EQ(pipeline.prepared, std::vector<std::string>{"call"});
    EXPECT_EQ(recorders.screenOptions.back().meetingWindowID, WindowID(9));
    EXPECT_EQ(recorders.screenOptions.back().applicationProcessID, 321);
}

TEST_F(RecordingOffers, aTakenCallWithoutAWindowAsksWhatToRecord) {
    make();
    offerZoom();
    screens.setContent({{{1, "Screen", {0, 0, 1920, 1080}, true}}, {}});
    controller().indicator().onAcceptOffer();
    queue.runUntil([&] { return !sourcePicker.presented.empty(); });
    EXPECT_TRUE(logged("call: no Zoom window on screen; asking what to record"));
}

TEST_F(RecordingOffers, anOfferTakenDuringARecordingIsResolvedAndIgnored) {
    make();
    offerZoom();
    controller().calls().blocker = [] { return std::nullopt; }; // the offer was made just before
    startRecording();
    controller().indicator().onAcceptOffer();
    EXPECT_TRUE(logged("recording: call offer taken while already recording, ignored"));
    EXPECT_FALSE(controller().calls().currentOffer());
    EXPECT_EQ(recorders.made, 1);
}

TEST_F(RecordingOffers, dismissingResolvesTheOfferAsNotTaken) {
    make();
    offerZoom();
    controller().indicator().onDismissOffer();
    EXPECT_TRUE(logged("call: Zoom offer dismissed; not offered again for this call"));
    EXPECT_FALSE(controller().calls().currentOffer());
    pass(30s);
    EXPECT_FALSE(controller().calls().currentOffer()) << "the same call is not offered again";
}

TEST_F(RecordingOffers, aRecordingStartingWithdrawsTheOffer) {
    make();
    offerZoom();
    startRecording();
    queue.runUntil([&] { return !controller().calls().isScanning(); });
    EXPECT_TRUE(logged("call: Zoom offer dismissed: a recording started"));
    EXPECT_FALSE(controller().calls().currentOffer());
    EXPECT_NE(controller().indicator().model.mode().kind, IndicatorModel::Mode::Kind::offer);
}

TEST_F(RecordingOffers, anAcceptedOfferWithoutAccessStaysOpen) {
    make();
    offerZoom();
    access.allows = false;
    controller().indicator().onAcceptOffer();
    EXPECT_TRUE(controller().calls().currentOffer());
    EXPECT_EQ(access.signInShown, 1);
}

class RecordingMenu : public ControllerFixture {};

TEST_F(RecordingMenu, theMenuShowsTheFiveNewestRecordings) {
    for (int minute = 0; minute < 6; ++minute)
        addRecording("2025-01-01 10.0" + std::to_string(minute) + ".00", RecordingInfo::Kind::screen,
                     queue.now() + std::chrono::minutes(minute));
    make();
    ASSERT_EQ(menuBar.state().recent.size(), 5u);
    EXPECT_EQ(menuBar.state().recent.front().id, "2025-01-01 10.05.00");
    EXPECT_EQ(menuBar.state().recent.back().id, "2025-01-01 10.01.00");
}

TEST_F(RecordingMenu, anEntryReadsItsSummaryOnlyWhenTheSummaryIsDone) {
    auto audio = addRecording("2025-01-01 10.00.00", RecordingInfo::Kind::audio);
    writeFileAtomically(library.file(audio.id, "summary.md"),
                        "# Standup\n\n## Tasks\n\n- Send the plan [0:42]\n- Book the room\n");
    make();
    auto entry = controller().recentEntry(audio);
    EXPECT_TRUE(entry.hasSummary);
    EXPECT_TRUE(entry.hasTasks);
    EXPECT_FALSE(entry.hasEvidence) << "an audio recording never has evidence";
    EXPECT_EQ(entry.status, MenuBarState::Recent::Status(MenuBarState::Recent::Ready{2}));
    EXPECT_TRUE(entry.isAudio);

    audio.summary = RecordingInfo::Stage::running;
    entry = controller().recentEntry(audio);
    EXPECT_FALSE(entry.hasSummary);
    EXPECT_FALSE(entry.hasTasks);
    EXPECT_EQ(entry.status, MenuBarState::Recent::Status(MenuBarState::Recent::Summarizing{}));

    pipeline.current = audio.id;
    audio.transcript = RecordingInfo::Stage::pending;
    EXPECT_EQ(controller().recentEntry(audio).status,
              MenuBarState::Recent::Status(MenuBarState::Recent::Transcribing{}));
}

TEST_F(RecordingMenu, microphoneRowsAndTheChoiceOfTheSystemDefault) {
    devices.set({{FakeAudioDevices::builtIn("alsa_input.pci", "Built-in Microphone", 1),
                  FakeAudioDevices::usb("alsa_input.usb", "USB Headset", 2)},
                 "alsa_input.pci",
                 "ci_speaker.monitor"});
    changeSettings([](Settings& s) { s.recording.microphoneID = "alsa_input.usb"; });
    make();
    EXPECT_EQ(menuBar.state().microphone, "USB Headset");
    const auto rows = menuBar.microphoneChoices();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (MenuBarController::MicrophoneChoice{std::nullopt, "System Default (follows the desktop)", false,
                                                            "Built-in Microphone"}));
    EXPECT_EQ(rows[2], (MenuBarController::MicrophoneChoice{"alsa_input.usb", "USB Headset", true, std::nullopt}));

    inputs.health().noteSilent("alsa_input.usb", queue.now());
    menuBar.onSelectMicrophone(std::nullopt);
    EXPECT_FALSE(settings.current().recording.microphoneID);
    EXPECT_EQ(settings.current().recording.microphoneMigration, 1);
    EXPECT_FALSE(inputs.health().isSilent("alsa_input.usb", queue.now(), true));
}

TEST_F(RecordingMenu, recentActionsCopyAndRevealAndIgnoreAnUnknownRecording) {
    auto note = addRecording("2025-01-01 10.00.00", RecordingInfo::Kind::voiceNote);
    note.videoFile.clear();
    library.save(note);
    writeFileAtomically(library.file(note.id, "transcript.md"),
                        "# Voice note\n\n**[0:00]** Buy milk.\n**[0:04]** And bread.\n");
    auto secret = addRecording("2025-01-01 11.00.00", RecordingInfo::Kind::voiceNote);
    secret.secureField = true;
    library.save(secret);
    writeFileAtomically(library.file(secret.id, "transcript.md"), "# Voice note\n\n**[0:00]** hunter2\n");
    make();
    menuBar.onRecentAction({MenuAction::Kind::copySummary, "missing"});
    EXPECT_FALSE(workspace.clipboard);

    // A voice note's "Copy Text" copies its plain words; a password field's go concealed.
    struct Case {
        const char* name;
        std::string id;
        std::string text;
        std::vector<PasteboardMarker> markers;
    };
    const Case cases[] = {
        {"an ordinary note", note.id, "Buy milk.\nAnd bread.", {}},
        {"a note from a password field", secret.id, "hunter2", {PasteboardMarker::concealed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menuBar.onRecentAction({MenuAction::Kind::copyTranscript, c.id});
        EXPECT_EQ(pasteboard.text(), c.text);
        EXPECT_EQ(pasteboard.markers, c.markers);
    }
    EXPECT_FALSE(workspace.clipboard) << "nothing goes through the unmarked copy";
    menuBar.onRecentAction({MenuAction::Kind::reveal, note.id});
    EXPECT_EQ(workspace.revealed, std::vector<std::filesystem::path>{library.folder(note.id)});
    menuBar.onRecentAction({MenuAction::Kind::retry, note.id});
    EXPECT_EQ(pipeline.redone, std::vector<std::string>{note.id});
    alerts.reply("Cancel");
    menuBar.onRecentAction({MenuAction::Kind::redo, note.id});
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Redo the transcript and summary?"});
    EXPECT_EQ(pipeline.redone.size(), 1u);
}

TEST_F(RecordingMenu, copyChangesCopiesTheNumberedTasks) {
    auto record = addRecording("2025-01-01 10.00.00");
    record.title = "Standup";
    library.save(record);
    writeFileAtomically(library.file(record.id, "summary.md"),
                        "# Standup\n\n## Tasks\n\n- Send the plan [0:42]\n- Book the room\n");
    make();
    menuBar.onRecentAction({MenuAction::Kind::copyChanges, record.id});
    EXPECT_EQ(workspace.clipboard, std::optional<std::string>("Standup\n\n1. Send the plan [0:42]\n2. Book the room"));
}

TEST_F(RecordingMenu, aFailedEvidenceExportLeavesTheClipboardAndTellsInThePill) {
    const auto record = addRecording("2025-01-01 10.00.00");
    evidence.failure = std::make_exception_ptr(std::runtime_error("no timed items"));
    make();
    workspace.clipboard = "before";
    menuBar.onRecentAction({MenuAction::Kind::copyEvidence, record.id});
    queue.runPending();
    EXPECT_EQ(workspace.clipboard, std::optional<std::string>("before"));
    EXPECT_TRUE(logged("evidence: no timed items"));
    EXPECT_EQ(controller().indicator().model.mode(), IndicatorModel::Mode::error("Couldn't make the evidence"));
    EXPECT_EQ(evidence.exports, (std::vector<std::pair<std::string, bool>>{{record.id, true}}));
}

TEST_F(RecordingMenu, aSummaryReadyNoticeShowsUnlessTheRecordingIsOpenOrSomethingElseGoesOn) {
    auto record = addRecording("2025-01-01 10.00.00");
    writeFileAtomically(library.file(record.id, "summary.md"), "# Notes\n");
    make();
    pipeline.onSummaryReady(record);
    EXPECT_EQ(controller().indicator().model.mode(), IndicatorModel::Mode::notice("Summary ready", "Copy summary"));
    controller().indicator().noticeActions->copy();
    EXPECT_EQ(workspace.clipboard, std::optional<std::string>("# Notes\n"));
    queue.advanceBy(10s);
    EXPECT_FALSE(controller().indicator().visible());

    record.title = "Planning";
    controller().window().show(record.id, std::nullopt, false);
    controller().window().applicationActive = [] { return true; };
    pipeline.onSummaryReady(record);
    EXPECT_FALSE(controller().indicator().visible());
    EXPECT_EQ(controller().lastSaved()->title, "Planning");
}

TEST_F(RecordingMenu, sharingWithoutATeamOpensTheJoinWindowOrTheStorageWindow) {
    const auto record = addRecording("2025-01-01 10.00.00");
    make();
    std::vector<std::string> windows;
    controller().showJoinTeam = [&](std::optional<std::string>) { windows.push_back("join"); };
    controller().showTeamStorage = [&] { windows.push_back("storage"); };
    controller().window().model.onShare(record.id, true);
    changeSettings([](Settings& s) { s.team.joinLinks = true; });
    controller().window().model.onShare(record.id, true);
    EXPECT_EQ(windows, (std::vector<std::string>{"storage", "join"}));

    team.storage = true;
    team.shareSucceeds = false;
    controller().window().model.onShare(record.id, true);
    EXPECT_EQ(controller().indicator().model.mode(), IndicatorModel::Mode::error("Could not share the recording"));
}

TEST_F(RecordingMenu, aFinishedNotesOnlyJobOfAnUploadedRecordingPushesTheRecord) {
    auto record = addRecording("2025-01-01 10.00.00");
    record.upload = RecordingInfo::Stage::done;
    library.save(record);
    make();
    pipeline.onFinished(record.id, true);
    pipeline.onFinished(record.id, false);
    EXPECT_EQ(team.pushed, std::vector<std::string>{record.id});
    EXPECT_EQ(team.finished, std::vector<std::string>{record.id});
}

TEST_F(RecordingMenu, joinLinksAreIgnoredWhileTheSettingIsOff) {
    make();
    std::optional<std::string> shown;
    controller().showJoinTeam = [&](std::optional<std::string> link) { shown = link.value_or(""); };
    controller().urlHandler().onJoin("tovrin://join?code=x");
    EXPECT_TRUE(logged("team: join link ignored (team.joinLinks is off)"));
    changeSettings([](Settings& s) { s.team.joinLinks = true; });
    controller().urlHandler().onJoin("tovrin://join?code=x");
    EXPECT_EQ(shown, std::optional<std::string>("tovrin://join?code=x"));
}

} // namespace
} // namespace tovrin
