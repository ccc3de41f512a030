#include "OrvelCore/Dictation/DictationController.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Capture/MicrophoneHealth.hpp"
#include "OrvelCore/Dictation/LatencyLog.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "Support/FakeAccessibility.hpp"
#include "Support/FakeAudioDevices.hpp"
#include "Support/FakeAudioResampler.hpp"
#include "Support/FakeAudioSource.hpp"
#include "Support/FakeCapturePermissions.hpp"
#include "Support/FakeDictationArchive.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/FakeTranscriber.hpp"
#include "Support/FakeTranscriptProcessor.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;
namespace fs = std::filesystem;

std::vector<float> stereo(double seconds, float value) {
    return std::vector<float>(static_cast<std::size_t>(48000 * seconds) * 2, value);
}

template <class Error>
const Error* errorAs(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& typed) {
        static thread_local std::optional<Error> kept;
        kept.emplace(typed);
        return &*kept;
    } catch (...) {
        return nullptr;
    }
}

std::size_t spoolCount(const fs::path& folder) {
    return AudioSpool::leftovers(folder).size();
}

class DictationControllerTest : public ::testing::Test {
protected:
    DictationControllerTest() {
        devices.set({{FakeAudioDevices::builtIn("internal", "Built-in Microphone", 3),
                      FakeAudioDevices::usb("usb", "USB Headset", 8)},
                     std::string("internal"),
                     std::string("speaker.monitor")});
        capture.spoolFolder = spoolFolder;
        field->value = "";
        field->caret = 0;
        current.pid = 42;
        current.element = FocusedElement{field};
        current.editability = Editability::editable;
        accessibility.names.push_back({42, "Editor"});
    }
    ~DictationControllerTest() override { transcriber->forgetUnanswered(); }

    std::unique_ptr<DictationController> make(DictationArchive* withArchive, bool dumpWav = false) {
        DictationController::Services services{queue,
                                               queue,
                                               inputs,
                                               [this] {
                                                   if (duringLook) duringLook();
                                                   return current;
                                               },
                                               [this](pid_t pid) { return accessibility.applicationName(pid); },
                                               [this] { return accessGranted; },
                                               [] { return true; },
                                               false,
                                               [this](const MicrophoneChoice::Pick&) { announced += 1; },
                                               [this] {
                                                   awake += 1;
                                                   return [this] { awake -= 1; };
                                               }};
        auto made = std::make_unique<DictationController>(
            capture, transcriber, std::vector<std::shared_ptr<TranscriptProcessor>>{onDevice, offDevice},
            std::vector<DictationObserver*>{&observer}, dumpWav, delivery, withArchive,
            [] { return TranscriptionContext(std::string("en"), std::nullopt); }, std::move(services));
        made->finishHandsFree = [this, raw = made.get()] {
            handsFreeEnded += 1;
            raw->release();
        };
        return made;
    }
    DictationController& controller() {
        if (!m_controller) m_controller = make(&archive);
        return *m_controller;
    }

    // Presses, lets the microphone hear `seconds` of `value`, and releases.
    void dictate(double seconds, float value = 0.25f) {
        controller().press();
        ASSERT_TRUE(waitForStream());
        if (seconds > 0) source.deliver(stereo(seconds, value), queue.uptime());
        controller().release();
    }
    // Runs the main queue until the condition holds, also for work of the capture queue that
    // posts nothing back (a file removed there).
    bool poll(const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 5000; ++attempt) {
            queue.runPending();
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    bool waitForStream() {
        queue.runUntil([&] { return source.openStreamCount() == 1; });
        return source.openStreamCount() == 1;
    }
    void waitForTranscription(std::size_t count) {
        queue.runUntil([&] { return transcriber->count() >= count; });
    }
    // The spool's queue finishes a stopped capture's file after the samples were handed over.
    void waitForSpoolFiles() {
        queue.runUntil([] { return SerialQueue::outstandingTasks() == 0; });
    }
    void waitForEvents(std::size_t count) {
        queue.runUntil([&] { return observer.events.size() >= count; });
    }

    TemporaryFolder folder;
    fs::path spoolFolder = folder / "dictation-spool";
    ScopedEnvironment caches{{{"XDG_CACHE_HOME", (folder / "cache").string()}}};
    ManualMainQueue queue;
    FakeAudioDevices devices;
    InputDevice inputs{devices};
    FakeAudioSource source;
    FakeCapturePermissions permissions;
    FakeAudioResamplerFactory resamplers;
    AudioCapture capture{CaptureMode::hal, AudioCapture::Services{source, inputs, permissions, resamplers, queue}};
    std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
    // The dictionary's replacements stay on the computer; the clean-up sends the text to an engine.
    std::shared_ptr<FakeTranscriptProcessor> onDevice = std::make_shared<FakeTranscriptProcessor>("1", false);
    std::shared_ptr<FakeTranscriptProcessor> offDevice = std::make_shared<FakeTranscriptProcessor>("2", true);
    FakePasteboard pasteboard;
    FakeKeyboardSynthesis keys{&pasteboard};
    PasteboardSession session{pasteboard, keys, queue};
    TextInjector injector{InjectMode::paste, session, keys};
    NothingFocusedBehavior behavior = NothingFocusedBehavior::saveNote;
    FakeAccessibility accessibility;
    std::shared_ptr<FakeAccessibleElement> field = std::make_shared<FakeAccessibleElement>("field");
    FocusSnapshot current;
    std::function<void()> duringLook; // runs inside each look at the focus
    bool locked = false;
    TextDelivery delivery{injector, [this] { return behavior; }, [this] { return current; }, [this] { return locked; }};
    FakeDictationArchive archive;
    RecordingDictationObserver observer;
    bool accessGranted = true;
    int announced = 0;
    int awake = 0;
    int handsFreeEnded = 0;
    LogCapture log;
    std::unique_ptr<DictationController> m_controller;
};

TEST_F(DictationControllerTest, aHeldKeyIsTranscribedProcessedPastedKeptAndReported) {
    dictate(1.0);
    EXPECT_EQ(controller().state(), DictationController::State::transcribing);
    waitForTranscription(1);
    EXPECT_EQ(controller().inFlight(), 1);
    EXPECT_EQ(transcriber->requests[0].samples.size(), 16000u);
    EXPECT_EQ(transcriber->requests[0].context.language, "en");
    TranscriberTimings timings;
    timings.tokens = 3;
    transcriber->succeed(0, "hello", timings);
    queue.runPending();

    EXPECT_EQ(observer.events, (Events{"started", "targeted 1", "transcribing", "finished 1"}));
    EXPECT_EQ(observer.targets[0], (DictationTarget{"Editor", false, 1}));
    const DictationResult& result = observer.results.at(0);
    EXPECT_EQ(result.outcome, DeliveryOutcome::pasted());
    EXPECT_EQ(result.charCount, 7);
    EXPECT_DOUBLE_EQ(result.captureDuration, 1.0);
    EXPECT_EQ(result.transcriber, timings);
    EXPECT_EQ(result.app, "Editor");
    EXPECT_FALSE(result.noteID);
    EXPECT_EQ(keys.received, "hello12 ");
    ASSERT_EQ(archive.kept.size(), 1u);
    EXPECT_EQ(archive.kept[0].text, "hello12");
    EXPECT_EQ(archive.kept[0].kept, FinishedDictation::Kept::pasted);
    EXPECT_EQ(archive.kept[0].samples.size(), 16000u);
    EXPECT_EQ(spoolCount(spoolFolder), 0u);
    EXPECT_EQ(controller().state(), DictationController::State::idle);
    EXPECT_EQ(awake, 0);
    EXPECT_TRUE(log.contains("\u25CF recording"));
    EXPECT_TRUE(log.contains("\u25CB captured 1.00s \u00B7 rms 0.250"));
    EXPECT_TRUE(log.contains("\u2192 0.00s \u00B7 5 chars"));
    EXPECT_TRUE(log.contains("  kept: pasted"));
}

TEST_F(DictationControllerTest, aTapShorterThanTheHoldStartsNothingAndSaysNothing) {
    controller().arm();
    queue.advanceBy(DictationController::armDelay - 10ms);
    controller().cancel();
    queue.advanceBy(100ms);
    queue.runUntil([] { return true; });
    EXPECT_TRUE(source.opened().empty());
    EXPECT_TRUE(observer.events.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DictationControllerTest, anArmedKeyHeldPastTheDelayStartsTheMicrophoneEarlyAndACancelRemovesItsSpool) {
    controller().arm();
    queue.advanceBy(DictationController::armDelay);
    ASSERT_TRUE(poll([&] { return source.openStreamCount() == 1; }));
    source.deliver(stereo(0.5, 0.2f), queue.uptime());
    ASSERT_EQ(spoolCount(spoolFolder), 1u);
    controller().cancel();
    EXPECT_TRUE(poll([&] { return source.openStreamCount() == 0 && spoolCount(spoolFolder) == 0; }));
    EXPECT_TRUE(observer.events.empty());
}

TEST_F(DictationControllerTest, aPressWhileAnOlderDictationIsTranscribedStartsTheNextGeneration) {
    dictate(0.5);
    waitForTranscription(1);
    controller().press();
    EXPECT_EQ(controller().state(), DictationController::State::recording);
    EXPECT_EQ(controller().generation(), 2);
    EXPECT_EQ(controller().inFlight(), 1);
    ASSERT_TRUE(waitForStream());
    transcriber->succeed(0, "first");
    queue.runPending();
    EXPECT_EQ(controller().state(), DictationController::State::recording) << "settling leaves a recording alone";
    EXPECT_EQ(observer.events.back(), "finished 1");
    EXPECT_EQ(keys.received, "first12 ");
}

TEST_F(DictationControllerTest, aSecondPressWhileRecordingDoesNotStartAnotherGeneration) {
    controller().press();
    ASSERT_TRUE(waitForStream());
    controller().press();
    EXPECT_EQ(controller().generation(), 1);
    EXPECT_EQ(observer.events, (Events{"started", "targeted 1"}));
}

TEST_F(DictationControllerTest, aStartErrorOfTheCurrentRecordingEndsItAndALateOneIsReportedForItsGeneration) {
    source.openError = std::make_exception_ptr(std::runtime_error("device busy"));
    controller().press();
    queue.runUntil([&] { return observer.events.size() == 3; });
    EXPECT_EQ(observer.events.back(), "failed");
    EXPECT_EQ(controller().state(), DictationController::State::idle);
    EXPECT_TRUE(log.contains("capture failed: "));

    controller().press();
    controller().release(); // released before the failure came back
    waitForEvents(7);
    EXPECT_EQ(observer.events.back(), "failed 2");
    EXPECT_EQ(controller().state(), DictationController::State::idle);
    EXPECT_EQ(transcriber->count(), 0u);
}

TEST_F(DictationControllerTest, noSamplesReportNoAudioWithTheDeviceName) {
    dictate(0);
    waitForEvents(4);
    EXPECT_EQ(observer.events.back(), "failed 1");
    const auto* error = errorAs<DictationError>(observer.failures.back());
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, DictationError::noAudio("Built-in Microphone"));
    EXPECT_TRUE(log.contains("\u25CB captured 0.00s \u00B7 rms 0.000"));
    EXPECT_EQ(spoolCount(spoolFolder), 0u);
}

// A capture that heard words hands them on without asking the sound server for its devices,
// which answers slowly when the server is busy; only one that heard nothing needs the name.
TEST_F(DictationControllerTest, aStopWithWordsAsksTheSoundServerForNothing) {
    controller().press();
    ASSERT_TRUE(waitForStream());
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    const int listed = devices.snapshotCount();
    controller().release();
    waitForTranscription(1);
    EXPECT_EQ(devices.snapshotCount(), listed);
    transcriber->succeed(0, "hello");
    queue.runPending();
    EXPECT_EQ(observer.events.back(), "finished 1");
}

TEST_F(DictationControllerTest, aSilentMicrophoneIsReportedWithTheOfferOfTheDefaultAndItsSpoolRemoved) {
    inputs.setPreferredUID("usb");
    dictate(1.2, 0.0f);
    waitForEvents(4);
    const auto* error = errorAs<DictationError>(observer.failures.back());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), DictationError::Case::silentInput);
    EXPECT_EQ(error->deviceName(), "USB Headset");
    EXPECT_TRUE(error->canUseDefault());
    EXPECT_EQ(spoolCount(spoolFolder), 0u);
    EXPECT_EQ(transcriber->count(), 0u);
}

TEST_F(DictationControllerTest, whiteSpaceIsNothingHeardAndSpacesAroundWordsAreDelivered) {
    dictate(0.5);
    waitForTranscription(1);
    transcriber->succeed(0, " \n ");
    queue.runPending();
    const auto* error = errorAs<DictationError>(observer.failures.back());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), DictationError::Case::nothingHeard);
    EXPECT_TRUE(archive.kept.empty());
    EXPECT_EQ(spoolCount(spoolFolder), 0u);

    dictate(0.5);
    waitForTranscription(2);
    transcriber->succeed(1, " two words ");
    queue.runPending();
    EXPECT_EQ(observer.results.back().charCount, 13);
    EXPECT_EQ(archive.kept.back().text, " two words 12");
}

TEST_F(DictationControllerTest, aLostMicrophoneSavesTheDictationAndKeepsAnEarlierReason) {
    controller().press();
    ASSERT_TRUE(waitForStream());
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    source.changeRoute();
    controller().release();
    waitForTranscription(1);
    transcriber->succeed(0, "kept");
    queue.runPending();
    EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::saved(SaveReason::deviceLost));
    EXPECT_EQ(observer.results.back().noteID, "note-1");
    EXPECT_EQ(archive.kept.back().kept, FinishedDictation::Kept::voiceNote);
    EXPECT_EQ(archive.kept.back().reason, SaveReason::deviceLost);
    EXPECT_TRUE(keys.received.empty());
    EXPECT_TRUE(log.contains("dictation 1: microphone lost mid-recording; keeping what was heard"));
    EXPECT_TRUE(log.contains("  kept: saved to My dictations \u00B7 microphone lost"));

    controller().press();
    ASSERT_TRUE(waitForStream());
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    controller().interrupt(SaveReason::screenLocked);
    source.changeRoute();
    waitForTranscription(2);
    transcriber->succeed(1, "locked");
    queue.runPending();
    EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::saved(SaveReason::screenLocked));
}

TEST_F(DictationControllerTest, anInterruptWhileTranscribingSavesAndNeedsANoteToReportFinished) {
    archive.notesFail = true;
    dictate(0.5);
    waitForTranscription(1);
    controller().interrupt(SaveReason::asleep);
    EXPECT_TRUE(log.contains("dictation 1: asleep while transcribing; will be saved, not pasted"));
    transcriber->succeed(0, "words");
    queue.runPending();
    EXPECT_EQ(observer.events.back(), "failed 1");
    EXPECT_TRUE(errorAs<VoiceNoteError>(observer.failures.back()));
    EXPECT_EQ(archive.kept.back().reason, SaveReason::asleep);
    EXPECT_TRUE(log.contains("  not kept: My dictations could not save it \u00B7 asleep")) << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(log.contains("  kept: saved")) << "the log says saved for a note that was not";
}

TEST_F(DictationControllerTest, anInterruptWhileHandsFreeEndsHandsFreeAndReleases) {
    controller().press();
    ASSERT_TRUE(waitForStream());
    controller().lock();
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    controller().interrupt(SaveReason::screenLocked);
    EXPECT_EQ(handsFreeEnded, 1);
    EXPECT_EQ(controller().state(), DictationController::State::transcribing);
    EXPECT_TRUE(log.contains("dictation 1: screen locked; stopping, will be saved, not pasted"));
    waitForTranscription(1);
    transcriber->succeed(0, "safe");
    queue.runPending();
    EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::saved(SaveReason::screenLocked));
}

TEST_F(DictationControllerTest, anInterruptWhileIdleCancelsAnArmedKey) {
    controller().arm();
    controller().interrupt(SaveReason::asleep);
    queue.advanceBy(1s);
    queue.runUntil([] { return true; });
    EXPECT_TRUE(source.opened().empty());
    EXPECT_TRUE(observer.events.empty());
}

TEST_F(DictationControllerTest, handsFreeEndsByItselfAfterFifteenMinutes) {
    controller().press();
    ASSERT_TRUE(waitForStream());
    controller().lock();
    queue.advanceBy(899s);
    EXPECT_EQ(handsFreeEnded, 0);
    queue.advanceBy(1s);
    EXPECT_EQ(handsFreeEnded, 1);
    EXPECT_TRUE(log.contains("hands-free: time limit; transcribing"));
    // The microphone heard nothing: the capture queue's answer ends the dictation, whenever it comes.
    waitForEvents(5);
    EXPECT_EQ(observer.events, (Events{"started", "targeted 1", "locked", "transcribing", "failed 1"}));
}

// The standby stream follows a pick that moved while the key was held, once the capture has
// stopped and its samples are on their way, whether the key was released or the dictation
// cancelled.
TEST_F(DictationControllerTest, theStandbyFollowsAPickThatMovedWhileTheKeyWasHeld) {
    struct Case {
        const char* name;
        std::optional<std::string> preferred; // set while the key is held; none follows the default
        bool released;                        // else cancelled
    };
    const Case cases[] = {
        {"released after the headset was chosen", std::string("usb"), true},
        {"cancelled after the default was chosen again", std::nullopt, false},
    };
    const auto standbyOn = [&](const std::optional<std::string>& device) {
        const auto opened = source.opened();
        const auto open = std::count_if(opened.begin(), opened.end(), [](const auto& s) { return s.open; });
        return open == 1 && std::any_of(opened.begin(), opened.end(), [&](const FakeAudioSource::Opened& s) {
                   return s.open && s.corked && s.request.deviceUID == device;
               });
    };
    capture.standBy(); // as the daemon does, before the controller's queue uses the capture
    ASSERT_TRUE(standbyOn(std::nullopt));
    std::size_t transcriptions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller().press();
        queue.runUntil([&] { return source.openStreamCount() == 2; }); // the standby and the dictation's
        source.deliver(stereo(0.5, 0.3f), queue.uptime());
        inputs.setPreferredUID(c.preferred);
        if (c.released) {
            controller().release();
            waitForTranscription(++transcriptions);
            transcriber->succeed(transcriptions - 1, "hello");
            queue.runPending();
        } else {
            controller().cancel();
        }
        EXPECT_TRUE(poll([&] { return standbyOn(c.preferred); }));
    }
}

TEST_F(DictationControllerTest, aCancelledRecordingIsDiscardedAndItsSpoolRemoved) {
    controller().press();
    ASSERT_TRUE(waitForStream());
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    controller().cancel();
    EXPECT_EQ(controller().state(), DictationController::State::idle);
    const auto* error = errorAs<DictationError>(observer.failures.back());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), DictationError::Case::cancelled);
    EXPECT_TRUE(log.contains("\u25CB discarded"));
    EXPECT_TRUE(poll([&] { return source.openStreamCount() == 0 && spoolCount(spoolFolder) == 0; }));
}

TEST_F(DictationControllerTest, aFailedTranscriptionKeepsTheSpoolForTheNextLaunch) {
    dictate(0.5);
    waitForTranscription(1);
    transcriber->fail(0, std::make_exception_ptr(std::runtime_error("engine crashed")));
    queue.runPending();
    const auto* error = errorAs<DictationError>(observer.failures.back());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), DictationError::Case::transcriptionFailed);
    EXPECT_EQ(spoolCount(spoolFolder), 1u);
    waitForSpoolFiles();
    EXPECT_EQ(AudioSpool::samples(AudioSpool::leftovers(spoolFolder).front()).size(), 8000u);
    EXPECT_TRUE(log.contains("transcription failed: engine crashed; audio kept for recovery at next launch"));
    EXPECT_EQ(controller().state(), DictationController::State::idle);
}

TEST_F(DictationControllerTest, aFailedTranscriptionWithoutASpoolWritesOneBeforeReporting) {
    capture.spoolFolder.reset(); // the capture ran without a spool file
    dictate(0.5);
    waitForTranscription(1);
    ASSERT_EQ(spoolCount(spoolFolder), 0u);
    capture.spoolFolder = spoolFolder;
    transcriber->fail(0, std::make_exception_ptr(std::runtime_error("engine crashed")));
    queue.runPending();
    EXPECT_EQ(errorAs<DictationError>(observer.failures.back())->errorCase(),
              DictationError::Case::transcriptionFailed);
    ASSERT_EQ(spoolCount(spoolFolder), 1u);
    EXPECT_EQ(AudioSpool::samples(AudioSpool::leftovers(spoolFolder).front()).size(), 8000u);
    EXPECT_TRUE(log.contains("transcription failed: engine crashed; audio kept for recovery at next launch"));
}

TEST_F(DictationControllerTest, withNowhereToKeepTheAudioTheTranscribersOwnErrorIsReported) {
    capture.spoolFolder.reset();
    dictate(0.5);
    waitForTranscription(1);
    transcriber->fail(0, std::make_exception_ptr(std::runtime_error("engine crashed")));
    queue.runPending();
    EXPECT_FALSE(errorAs<DictationError>(observer.failures.back()));
    EXPECT_TRUE(log.contains("transcription failed: engine crashed"));
    EXPECT_FALSE(log.contains("audio kept"));
}

TEST_F(DictationControllerTest, aFocusThatMovedKeepsTheTextAsCopied) {
    dictate(0.5);
    waitForTranscription(1);
    current.element = FocusedElement{std::make_shared<FakeAccessibleElement>("other field")};
    transcriber->succeed(0, "moved");
    queue.runPending();
    EXPECT_TRUE(errorAs<DeliveryError>(observer.failures.back()));
    EXPECT_EQ(archive.kept.back().kept, FinishedDictation::Kept::copied);
    EXPECT_EQ(pasteboard.text(), "moved12");
    EXPECT_TRUE(log.contains("  kept: copied"));
    EXPECT_EQ(spoolCount(spoolFolder), 0u);
}

TEST_F(DictationControllerTest, withoutAnArchiveAPasteIsFinishedAndASaveIsNotSaved) {
    auto bare = make(nullptr);
    bare->press();
    ASSERT_TRUE(waitForStream());
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    bare->release();
    waitForTranscription(1);
    transcriber->succeed(0, "pasted");
    queue.runPending();
    EXPECT_EQ(observer.events.back(), "finished 1");
    EXPECT_FALSE(observer.results.back().noteID);

    locked = true;
    bare->press();
    ASSERT_TRUE(waitForStream());
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    bare->release();
    waitForTranscription(2);
    transcriber->succeed(1, "locked out");
    queue.runPending();
    EXPECT_TRUE(errorAs<VoiceNoteError>(observer.failures.back()));
}

TEST_F(DictationControllerTest, dumpsNonEmptyCapturesOnly) {
    auto dumping = make(&archive, true);
    dumping->press();
    ASSERT_TRUE(waitForStream());
    dumping->release();
    queue.runUntil([&] { return observer.events.size() == 4; });
    const fs::path wav = folder / "cache" / "tovrin" / "last-capture.wav";
    EXPECT_FALSE(fs::exists(wav));
    dumping->press();
    ASSERT_TRUE(waitForStream());
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    dumping->release();
    waitForTranscription(1);
    EXPECT_TRUE(fs::exists(wav));
    EXPECT_TRUE(log.contains("  wrote " + wav.string()));
}

TEST_F(DictationControllerTest, quittingReleasesTheRecordingAndWaitsForTheDictation) {
    controller().press();
    ASSERT_TRUE(waitForStream());
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    bool done = false;
    controller().finishForQuit(10s, [&] { done = true; });
    EXPECT_TRUE(log.contains("quit: finishing the dictation first"));
    waitForTranscription(1);
    queue.advanceBy(300ms);
    EXPECT_FALSE(done);
    transcriber->succeed(0, "bye");
    queue.advanceBy(100ms);
    EXPECT_TRUE(done);

    bool immediate = false;
    controller().press();
    ASSERT_TRUE(waitForStream());
    controller().finishForQuit(0s, [&] { immediate = true; });
    EXPECT_TRUE(immediate) << "with no time, it returns right after the release";
}

TEST_F(DictationControllerTest, withoutAccessArmingAndPressingDoNothing) {
    accessGranted = false;
    controller().arm();
    controller().press();
    queue.advanceBy(1s);
    EXPECT_TRUE(observer.events.empty());
    EXPECT_EQ(controller().state(), DictationController::State::idle);
}

TEST_F(DictationControllerTest, nothingEditableFocusedTargetsAVoiceNote) {
    current.editability = Editability::notEditable;
    dictate(0.5);
    EXPECT_TRUE(observer.targets.back().savesAsNote);
    waitForTranscription(1);
    transcriber->succeed(0, "note");
    queue.runPending();
    EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::savedAsNote());
    EXPECT_EQ(observer.results.back().noteID, "note-1");
    EXPECT_TRUE(log.contains("  kept: saved to My dictations \u00B7 nothing focused"));
}

// The key goes down over a password field: the spool says so as soon as the focus look has
// answered (the microphone does not wait for it, and the capture's worker renames the spool
// right after opening it), the text passes only the steps that keep it on the computer, and it
// is kept marked.
TEST_F(DictationControllerTest, aPasswordFieldsWordsNeverPassAStepThatSendsThemOffTheComputer) {
    current.isSecure = true;
    controller().press();
    ASSERT_TRUE(waitForStream());
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    std::vector<fs::path> spooled;
    EXPECT_TRUE(poll([&] {
        spooled = AudioSpool::leftovers(spoolFolder);
        return spooled.size() == 1 && AudioSpool::isSecureField(spooled[0]);
    })) << "the spool of a password field's words is marked";
    controller().release();
    waitForTranscription(1);
    transcriber->succeed(0, "hunter2");
    queue.runPending();

    EXPECT_EQ(onDevice->seen, std::vector<std::string>{"hunter2"});
    EXPECT_TRUE(offDevice->seen.empty()) << "the clean-up was given " << offDevice->seen.front();
    EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::saved(SaveReason::secureField));
    ASSERT_EQ(archive.kept.size(), 1u);
    EXPECT_EQ(archive.kept[0].text, "hunter21");
    EXPECT_EQ(archive.kept[0].reason, SaveReason::secureField);
    EXPECT_TRUE(keys.received.empty());
    EXPECT_EQ(spoolCount(spoolFolder), 0u);

    // The microphone started early, on the armed key, marks its spool the same way (just after
    // it opens: the focus look never holds the microphone back).
    controller().arm();
    queue.advanceBy(150ms);
    EXPECT_TRUE(poll([&] {
        const auto left = AudioSpool::leftovers(spoolFolder);
        return source.openStreamCount() == 1 && left.size() == 1 && AudioSpool::isSecureField(left[0]);
    }));
    controller().cancel();
    EXPECT_TRUE(poll([&] { return spoolCount(spoolFolder) == 0; }));

    // Elsewhere the clean-up still runs.
    current.isSecure = false;
    dictate(0.5);
    waitForTranscription(2);
    transcriber->succeed(1, "hello");
    queue.runPending();
    EXPECT_EQ(offDevice->seen, std::vector<std::string>{"hello1"});
    ASSERT_TRUE(archive.kept.back().spool);
    EXPECT_FALSE(AudioSpool::isSecureField(*archive.kept.back().spool));
}

// The focus look ran out (a window too big or too deep, an application that does not answer):
// the field may be a password field. Its spool is marked as one's from the look on, the words
// pass no step that sends them off the computer, and the history keeps none of them; delivery
// goes on as for any focus that is not known, and what is not pasted is kept masked.
TEST_F(DictationControllerTest, aFocusThatCouldNotBeReadKeepsTheWordsOnTheComputerAndOutOfTheHistory) {
    struct Case {
        const char* name;
        bool early;            // armed first: the look is the early start's
        bool lockedAtDelivery; // something else keeps the words from the field
    };
    const Case cases[] = {
        {"looked at the press, pasted", false, false},
        {"looked at the early start, pasted", true, false},
        {"not pasted: kept under a mask", false, true},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        current = FocusSnapshot{};
        current.pid = 42;
        current.unread = true;
        locked = false;
        if (c.early) {
            controller().arm();
            queue.advanceBy(DictationController::armDelay);
            ASSERT_TRUE(poll([&] { return source.openStreamCount() == 1; }));
        }
        controller().press();
        ASSERT_TRUE(waitForStream());
        source.deliver(stereo(0.5, 0.3f), queue.uptime());
        EXPECT_TRUE(poll([&] {
            const auto left = AudioSpool::leftovers(spoolFolder);
            return left.size() == 1 && AudioSpool::isSecureField(left[0]);
        })) << "the spool is not marked while the key is held";
        controller().release();
        waitForTranscription(index + 1);
        // The look at delivery reads the focus: a text field.
        current.unread = false;
        current.element = FocusedElement{field};
        current.editability = Editability::editable;
        locked = c.lockedAtDelivery;
        transcriber->succeed(index, "hunter2");
        queue.runPending();
        EXPECT_TRUE(offDevice->seen.empty()) << "the clean-up was given " << offDevice->seen.front();
        ASSERT_FALSE(archive.kept.empty());
        EXPECT_TRUE(archive.kept.back().keepsNoWords);
        ASSERT_TRUE(archive.kept.back().spool);
        EXPECT_TRUE(AudioSpool::isSecureField(*archive.kept.back().spool)) << *archive.kept.back().spool;
        if (c.lockedAtDelivery) {
            EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::saved(SaveReason::secureField));
            EXPECT_EQ(archive.kept.back().reason, SaveReason::secureField);
        } else {
            EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::pasted());
        }
        EXPECT_TRUE(log.contains("dictation " + std::to_string(index + 1) + ": the focus could not be read"));
        EXPECT_TRUE(poll([&] { return source.openStreamCount() == 0; }));
    }
    EXPECT_EQ(onDevice->seen.size(), std::size(cases));

    // A focus read at the press makes a plain dictation again.
    current.unread = false;
    dictate(0.5);
    waitForTranscription(std::size(cases) + 1);
    transcriber->succeed(std::size(cases), "hello");
    queue.runPending();
    EXPECT_EQ(offDevice->seen, std::vector<std::string>{"hello1"});
    EXPECT_FALSE(archive.kept.back().keepsNoWords);
}

// Until the look at the focus has answered, the words may be a password field's: a crash
// during a slow look leaves a marked spool. Once the look knows a plain field, the mark goes.
TEST_F(DictationControllerTest, theSpoolIsMarkedUntilTheLookKnowsAPlainField) {
    for (const bool early : {false, true}) {
        SCOPED_TRACE(early ? "the early start's look" : "the press's look");
        std::optional<bool> markedDuringLook;
        duringLook = [&] {
            // The microphone does not wait for the look: its spool is there meanwhile.
            std::vector<fs::path> left;
            for (int attempt = 0; attempt < 2000 && left.empty(); ++attempt) {
                left = AudioSpool::leftovers(spoolFolder);
                if (left.empty()) std::this_thread::sleep_for(1ms);
            }
            if (!left.empty()) markedDuringLook = AudioSpool::isSecureField(left[0]);
        };
        if (early) {
            controller().arm();
            queue.advanceBy(DictationController::armDelay);
            ASSERT_TRUE(poll([&] { return markedDuringLook.has_value(); }));
        }
        controller().press();
        duringLook = nullptr;
        ASSERT_TRUE(waitForStream());
        ASSERT_TRUE(markedDuringLook.has_value()) << "no spool while the look ran";
        EXPECT_TRUE(*markedDuringLook) << "the spool was not marked before the focus was known";
        EXPECT_TRUE(poll([&] {
            const auto left = AudioSpool::leftovers(spoolFolder);
            return left.size() == 1 && !AudioSpool::isSecureField(left[0]);
        })) << "the mark stayed on a plain field's spool";
        controller().cancel();
        EXPECT_TRUE(poll([&] { return spoolCount(spoolFolder) == 0 && source.openStreamCount() == 0; }));
    }
}

// Whatever else keeps a password field's words from the field, they stay marked as its.
TEST_F(DictationControllerTest, aPasswordFieldsDictationStoppedForAnotherReasonKeepsItsMark) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"the screen locked while recording", [&] { controller().interrupt(SaveReason::screenLocked); }},
        {"the computer went to sleep", [&] { controller().interrupt(SaveReason::asleep); }},
        {"the microphone went", [&] { source.changeRoute(); }},
        {"locked at delivery", [&] { locked = true; }},
    };
    current.isSecure = true;
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(cases[index].first);
        locked = false;
        controller().press();
        ASSERT_TRUE(waitForStream());
        source.deliver(stereo(0.5, 0.3f), queue.uptime());
        cases[index].second();
        controller().release();
        waitForTranscription(index + 1);
        transcriber->succeed(index, "hunter2");
        queue.runPending();
        EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::saved(SaveReason::secureField));
        EXPECT_EQ(archive.kept.back().reason, SaveReason::secureField);
        EXPECT_TRUE(poll([&] { return source.openStreamCount() == 0; }));
    }
    EXPECT_TRUE(offDevice->seen.empty());
}

// A password field's dictation whose transcription failed waits for the next launch in a
// spool file that still says whose words they are, also when the capture had none.
TEST_F(DictationControllerTest, aPasswordFieldsFailedTranscriptionKeepsAMarkedSpool) {
    current.isSecure = true;
    for (const bool capturedWithSpool : {true, false}) {
        SCOPED_TRACE(capturedWithSpool ? "the capture's spool" : "a spool written after the failure");
        if (!capturedWithSpool) capture.spoolFolder.reset();
        const std::size_t index = transcriber->count();
        dictate(0.5);
        waitForTranscription(index + 1);
        capture.spoolFolder = spoolFolder;
        transcriber->fail(index, std::make_exception_ptr(std::runtime_error("engine crashed")));
        queue.runPending();
        const auto left = AudioSpool::leftovers(spoolFolder);
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(AudioSpool::isSecureField(left[0])) << left[0];
        waitForSpoolFiles();
        EXPECT_EQ(AudioSpool::samples(left[0]).size(), 8000u);
        fs::remove(left[0]);
    }
    EXPECT_TRUE(onDevice->seen.empty());
    EXPECT_TRUE(offDevice->seen.empty());
}

// A password field that takes the focus while the key is held (a prompt that grabs it, a
// login field clicked after the press) makes the dictation a password field's, as the focus
// at the press does: its spool says so as soon as the move is known, the clean-up never gets
// the words and they are not typed anywhere, even when the focus went back to the text field.
TEST_F(DictationControllerTest, aPasswordFieldThatTakesTheFocusDuringTheHoldKeepsTheWordsOnTheComputer) {
    const auto spoolIsMarked = [&] {
        const auto left = AudioSpool::leftovers(spoolFolder);
        return left.size() == 1 && AudioSpool::isSecureField(left[0]);
    };
    struct Case {
        const char* name;
        bool early;           // the key is armed first and the microphone starts before the press
        bool told;            // the desktop tells of the focus move as it happens
        bool backAtRelease;   // the focus is back on the text field when the key goes up
    };
    const Case cases[] = {
        {"told during the hold, back on the text field at release", false, true, true},
        {"told between the early start and the press", true, true, true},
        {"seen only by the look at release", false, false, false},
        {"seen only at release after an early start", true, false, false},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        current.isSecure = false;
        if (c.early) {
            controller().arm();
            queue.advanceBy(DictationController::armDelay);
            ASSERT_TRUE(poll([&] { return source.openStreamCount() == 1; }));
            if (c.told) {
                current.isSecure = true;
                controller().focusMoved(true);
                EXPECT_TRUE(poll(spoolIsMarked)) << "the spool of the early start is not marked";
            }
            controller().press();
        } else {
            controller().press();
            ASSERT_TRUE(waitForStream());
        }
        source.deliver(stereo(0.5, 0.3f), queue.uptime());
        if (c.told && !c.early) {
            current.isSecure = true;
            controller().focusMoved(true);
            // Killed now, the next launch would find a password field's spool.
            EXPECT_TRUE(poll(spoolIsMarked)) << "the spool is not marked while the key is held";
        }
        current.isSecure = !c.backAtRelease;
        if (!c.told) current.isSecure = true;
        controller().release();
        waitForTranscription(index + 1);
        current.isSecure = false; // wherever the focus is at delivery
        transcriber->succeed(index, "hunter2");
        queue.runPending();
        EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::saved(SaveReason::secureField));
        EXPECT_EQ(archive.kept.back().reason, SaveReason::secureField);
        ASSERT_TRUE(archive.kept.back().spool);
        EXPECT_TRUE(AudioSpool::isSecureField(*archive.kept.back().spool)) << *archive.kept.back().spool;
        EXPECT_TRUE(keys.received.empty()) << "typed: " << keys.received;
        EXPECT_TRUE(offDevice->seen.empty()) << "the clean-up was given " << offDevice->seen.front();
        EXPECT_TRUE(poll([&] { return source.openStreamCount() == 0; }));
    }
    EXPECT_EQ(onDevice->seen.size(), std::size(cases));

    // A focus move told while no key is down marks nothing: the next dictation is a plain one.
    controller().focusMoved(true);
    dictate(0.5);
    waitForTranscription(std::size(cases) + 1);
    transcriber->succeed(std::size(cases), "hello");
    queue.runPending();
    EXPECT_EQ(observer.results.back().outcome, DeliveryOutcome::pasted());
    EXPECT_EQ(offDevice->seen, std::vector<std::string>{"hello1"});
}

// The microphone's start never waits for a focus look, which can take a quarter of a second
// when no application answers: it is on its way before the look begins, on the armed key and
// on a press without one. The delay to the first sound counts from the key going down.
TEST_F(DictationControllerTest, theMicrophoneStartsBeforeTheFocusLookAndCountsFromTheKeysPress) {
    // A look that notes whether the microphone opened while it waited (for at most a second).
    std::optional<bool> openedDuringTheLook;
    DictationController::Services services{queue,
                                           queue,
                                           inputs,
                                           [&] {
                                               if (openedDuringTheLook) return current;
                                               const auto limit = std::chrono::steady_clock::now() + 1s;
                                               while (source.openStreamCount() == 0 &&
                                                      std::chrono::steady_clock::now() < limit)
                                                   std::this_thread::sleep_for(1ms);
                                               openedDuringTheLook = source.openStreamCount() == 1;
                                               return current;
                                           },
                                           [this](pid_t pid) { return accessibility.applicationName(pid); },
                                           [] { return true; },
                                           [] { return true; },
                                           false,
                                           {},
                                           {}};
    DictationController made(capture, transcriber, {}, {&observer}, false, delivery, &archive,
                             [] { return TranscriptionContext{}; }, std::move(services));

    made.press();
    EXPECT_EQ(openedDuringTheLook, true) << "the microphone of a press waited for the focus look";
    made.cancel();
    ASSERT_TRUE(poll([&] { return source.openStreamCount() == 0; }));

    // The key goes down; the microphone opens on the armed key and first hears sound 300 ms
    // after the key went down.
    openedDuringTheLook.reset();
    made.arm();
    queue.advanceBy(DictationController::armDelay);
    EXPECT_EQ(openedDuringTheLook, true) << "the early start waited for the focus look";
    queue.advanceBy(300ms - DictationController::armDelay);
    made.press();
    source.deliver(stereo(0.5, 0.3f), queue.uptime());
    made.release();
    waitForTranscription(1);
    transcriber->succeed(0, "hello");
    queue.runPending();
    ASSERT_EQ(observer.results.size(), 1u);
    ASSERT_TRUE(observer.results[0].pressToFirstSample);
    EXPECT_NEAR(*observer.results[0].pressToFirstSample, 0.3, 1e-6);
    EXPECT_NE(LatencyLog::line(observer.results[0]).find("press\u2192first sample 300 ms"), std::string::npos)
        << LatencyLog::line(observer.results[0]);
}

} // namespace
} // namespace tovrin
