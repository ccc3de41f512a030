#include <gtest/gtest.h>

#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Capture/MicrophoneArming.hpp"
#include "OrvelCore/Capture/MicrophoneChoice.hpp"
#include "OrvelCore/Capture/MicrophoneHealth.hpp"
#include "OrvelCore/Capture/Microphones.hpp"
#include "Support/FakeAudioDevices.hpp"
#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

using MicrophoneChoice::Mic;
using MicrophoneChoice::Mode;
using MicrophoneChoice::Pick;
using Reason = MicrophoneChoice::Pick::Reason;
using Why = MicrophoneChoice::Pick::Why;

const Date now = std::chrono::sys_days(std::chrono::year(2026) / 5 / 1);

class MicrophoneChoiceTest : public ::testing::Test {
protected:
    const std::vector<Mic> mics{
        {"internal", "Built-in Microphone", 1, MicrophoneArming::Kind::builtIn, true},
        {"usb", "USB Headset", 2, MicrophoneArming::Kind::wired, false},
        {"bt", "Bluetooth Headset", 3, MicrophoneArming::Kind::wireless, false},
    };
    MicrophoneHealth health;
    LogCapture log;
};

TEST_F(MicrophoneChoiceTest, picksTheChosenDeviceWhileItIsConnectedAndGivesSound) {
    const auto pick = MicrophoneChoice::pick(std::string("usb"), mics, Mode::recording, health, now);
    ASSERT_TRUE(pick);
    EXPECT_EQ(*pick, (Pick{"usb", "USB Headset", Reason::chosen, std::nullopt}));
    EXPECT_FALSE(MicrophoneChoice::fallbackText(*pick));
}

TEST_F(MicrophoneChoiceTest, withoutAChoiceFollowsTheSystemDefault) {
    const auto pick = MicrophoneChoice::pick(std::nullopt, mics, Mode::recording, health, now);
    ASSERT_TRUE(pick);
    EXPECT_EQ(*pick, (Pick{"internal", "Built-in Microphone", Reason::systemDefault, std::nullopt}));
    // Even a default noted silent stays the pick: there is nothing chosen to fall back from.
    health.noteSilent("internal", now);
    EXPECT_EQ(MicrophoneChoice::pick(std::nullopt, mics, Mode::dictation, health, now)->uid, "internal");
}

TEST_F(MicrophoneChoiceTest, withoutADefaultTakesTheFirstDevice) {
    std::vector<Mic> noDefault = mics;
    for (Mic& mic : noDefault)
        mic.isDefault = false;
    EXPECT_EQ(MicrophoneChoice::pick(std::nullopt, noDefault, Mode::recording, health, now)->uid, "internal");
}

TEST_F(MicrophoneChoiceTest, noMicrophoneGivesNoPick) {
    EXPECT_FALSE(MicrophoneChoice::pick(std::string("usb"), {}, Mode::recording, health, now));
    EXPECT_FALSE(MicrophoneChoice::pick(std::nullopt, {}, Mode::dictation, health, now));
}

TEST_F(MicrophoneChoiceTest, aDisconnectedChoiceFallsBackToTheDefaultAndIsNamedAsLastSeen) {
    MicrophoneChoice::pick(std::nullopt, mics, Mode::recording, health, now); // the user saw the list
    const std::vector<Mic> unplugged{mics[0], mics[2]};
    const auto pick = MicrophoneChoice::pick(std::string("usb"), unplugged, Mode::recording, health, now);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->uid, "internal");
    EXPECT_EQ(pick->reason, Reason::fallback);
    EXPECT_EQ(pick->passedOver, (Pick::PassedOver{"usb", "USB Headset", Why::disconnected}));
    const auto text = MicrophoneChoice::fallbackText(*pick);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->first, "Using Built-in Microphone");
    EXPECT_EQ(text->second, "USB Headset isn’t connected. Tovrin uses Built-in Microphone until it is back.");
}

TEST_F(MicrophoneChoiceTest, aSilentChoiceFallsBackAndSaysNoSoundCame) {
    health.noteSilent("usb", now - std::chrono::seconds(30));
    const auto pick = MicrophoneChoice::pick(std::string("usb"), mics, Mode::recording, health, now);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->uid, "internal");
    EXPECT_EQ(pick->passedOver, (Pick::PassedOver{"usb", "USB Headset", Why::silent}));
    EXPECT_EQ(MicrophoneChoice::fallbackText(*pick)->second,
              "No sound came from USB Headset. Tovrin uses Built-in Microphone for now.");
}

TEST_F(MicrophoneChoiceTest, aSilentDefaultIsPassedOverForTheNextDeviceThatGivesSound) {
    health.noteSilent("internal", now);
    health.noteSilent("usb", now);
    const auto pick = MicrophoneChoice::pick(std::string("usb"), mics, Mode::dictation, health, now);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->uid, "bt");
    EXPECT_EQ(pick->reason, Reason::fallback);
}

TEST_F(MicrophoneChoiceTest, whenEveryDeviceIsSilentTheChoiceStands) {
    for (const Mic& mic : mics)
        health.noteSilent(mic.uid, now);
    const auto pick = MicrophoneChoice::pick(std::string("usb"), mics, Mode::dictation, health, now);
    EXPECT_EQ(*pick, (Pick{"usb", "USB Headset", Reason::chosen, std::nullopt}));
}

TEST_F(MicrophoneChoiceTest, recordingsForgetASilentRecordAfterTenMinutesDictationsDoNot) {
    health.noteSilent("usb", now - std::chrono::seconds(601));
    EXPECT_EQ(MicrophoneChoice::pick(std::string("usb"), mics, Mode::dictation, health, now)->reason, Reason::fallback);
    EXPECT_EQ(MicrophoneChoice::pick(std::string("usb"), mics, Mode::recording, health, now)->reason, Reason::chosen);
    // The old record is gone for the time-limited question, still there for the session.
    EXPECT_FALSE(health.isSilent("usb", now - std::chrono::seconds(700), false));
    EXPECT_TRUE(health.isSilent("usb", now, true));
}

TEST_F(MicrophoneChoiceTest, logLinesDifferPerFallbackAndRepeatForTheSame) {
    health.noteSilent("usb", now);
    const auto silent = MicrophoneChoice::pick(std::string("usb"), mics, Mode::recording, health, now);
    const auto again = MicrophoneChoice::pick(std::string("usb"), mics, Mode::recording, health, now);
    const auto missing = MicrophoneChoice::pick(std::string("gone"), mics, Mode::recording, health, now);
    EXPECT_EQ(silent->logLine(), again->logLine());
    EXPECT_NE(silent->logLine(), missing->logLine());
    EXPECT_EQ(silent->logLine(), "Built-in Microphone (internal) instead of USB Headset (usb): no sound");
    EXPECT_EQ(MicrophoneChoice::pick(std::nullopt, mics, Mode::recording, health, now)->logLine(),
              "Built-in Microphone (internal), system default");
}

TEST_F(MicrophoneChoiceTest, healthRecordsAreTimedWarnedAndReset) {
    EXPECT_FALSE(health.isSilent("usb", now, true));
    health.noteSilent("usb", now);
    EXPECT_TRUE(
        log.contains("warning: microphone: no sound from usb; not opened again this session unless chosen again"));
    EXPECT_TRUE(health.isSilent("usb", now + std::chrono::seconds(599), false));
    EXPECT_FALSE(health.isSilent("usb", now + std::chrono::seconds(600), false));
    health.reset();
    EXPECT_FALSE(health.isSilent("usb", now, true));
}

TEST(MicrophoneArming, classifiesDevicesByTheirProperties) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> properties;
        MicrophoneArming::Kind expected;
    };
    using Kind = MicrophoneArming::Kind;
    const Case cases[] = {
        {"laptop microphone", {{"device.bus", "pci"}, {"device.form_factor", "internal"}}, Kind::builtIn},
        {"on-board sound chip", {{"device.bus", "pci"}}, Kind::builtIn},
        {"USB headset", {{"device.bus", "usb"}, {"device.form_factor", "headset"}}, Kind::wired},
        {"Bluetooth by bus", {{"device.bus", "bluetooth"}}, Kind::wireless},
        {"Bluetooth by api", {{"device.api", "bluez"}, {"device.form_factor", "headset"}}, Kind::wireless},
        {"remapped source", {{"device.class", "filter"}}, Kind::composite},
        {"null sink", {{"device.class", "abstract"}}, Kind::other},
        {"nothing known", {}, Kind::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MicrophoneArming::kind(AudioDeviceInfo{"uid", "name", 1, c.properties}), c.expected);
    }
}

TEST(InputDevice, listsTheDevicesWithTheDefaultMarked) {
    FakeAudioDevices devices;
    devices.set({{FakeAudioDevices::builtIn("internal", "Built-in", 4), FakeAudioDevices::usb("usb", "Headset", 9)},
                 std::string("usb"),
                 std::string("speaker.monitor")});
    InputDevice inputs(devices);
    const auto mics = inputs.microphones();
    ASSERT_EQ(mics.size(), 2u);
    EXPECT_FALSE(mics[0].isDefault);
    EXPECT_EQ(mics[0].kind, MicrophoneArming::Kind::builtIn);
    EXPECT_TRUE(mics[1].isDefault);
    EXPECT_EQ(inputs.deviceID("usb"), 9u);
    EXPECT_FALSE(inputs.deviceID("gone"));
    EXPECT_EQ(inputs.name(4), "Built-in");
    EXPECT_FALSE(inputs.name(0));
    EXPECT_FALSE(inputs.name(77));

    inputs.setPreferredUID("usb");
    EXPECT_EQ(inputs.preferredUID(), "usb");
    inputs.setPreferredUID(std::nullopt);
    EXPECT_FALSE(inputs.preferredUID());

    EXPECT_EQ(Microphones::defaultName(inputs), "Headset");
    const auto list = Microphones::devices(inputs);
    EXPECT_EQ(list, (std::vector<Microphones::Device>{{"internal", "Built-in"}, {"usb", "Headset"}}));
    EXPECT_EQ(Microphones::knownUID(std::string("usb"), list), "usb");
    EXPECT_FALSE(Microphones::knownUID(std::string("gone"), list));
    EXPECT_FALSE(Microphones::knownUID(std::nullopt, list));
}

TEST(InputDevice, noDevicesGiveNoDefaultName) {
    FakeAudioDevices devices;
    InputDevice inputs(devices);
    EXPECT_TRUE(inputs.microphones().empty());
    EXPECT_FALSE(Microphones::defaultName(inputs));
}

} // namespace
} // namespace tovrin
