#include "OrvelCore/Dictation/DictationKeyNotice.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Support/FakeAlertPresenter.hpp"
#include "Support/LogCapture.hpp"
#include "Support/ManualMainQueue.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

class DictationKeyNoticeTest : public ::testing::Test {
protected:
    DictationKeyNoticeTest() {
        std::ofstream(folder / "settings.json")
            << R"({"hotkey": {"key": "left-option", "chord": {"control": true}, "handsFree": false}})";
        store = std::make_unique<SettingsStore>(folder / "settings.json");
    }
    DictationKeyNotice::Context context(bool isApp = true) {
        return {*store, queue, presenter, [this] { return onboardingVisible; }, isApp};
    }

    TemporaryFolder folder;
    std::unique_ptr<SettingsStore> store;
    ManualMainQueue queue;
    FakeAlertPresenter presenter;
    bool onboardingVisible = false;
    LogCapture log;
};

TEST_F(DictationKeyNoticeTest, theMovedKeyIsToldOnceShortlyAfterLaunchAndTheNewKeyKept) {
    ASSERT_TRUE(store->current().hotkey.movedFromLeftOption);
    DictationKeyNotice::scheduleIfNeeded(context());
    queue.advanceBy(1499ms);
    EXPECT_TRUE(presenter.shown.empty());
    queue.advanceBy(1ms);
    ASSERT_EQ(presenter.shown.size(), 1u);
    const Alert& alert = presenter.shown[0];
    EXPECT_EQ(alert.title, "Dictation now uses the right Ctrl key");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Use right Ctrl", "Keep Left Alt"}));
    EXPECT_EQ(alert.text.find("\n\n"), alert.text.rfind("\n\n")) << "two paragraphs";
    EXPECT_EQ(store->current().hotkey.key, HotkeyKey::rightControl);
    EXPECT_FALSE(store->current().hotkey.movedFromLeftOption);
    EXPECT_TRUE(log.contains("dictation key notice: right Ctrl"));

    DictationKeyNotice::scheduleIfNeeded(context());
    queue.advanceBy(10s);
    EXPECT_EQ(presenter.shown.size(), 1u);
}

TEST_F(DictationKeyNoticeTest, goingBackSetsLeftAltAloneAndKeepsTheOtherFields) {
    presenter.reply("Keep Left Alt");
    DictationKeyNotice::present(*store, presenter);
    const HotkeySettings& hotkey = store->current().hotkey;
    EXPECT_EQ(hotkey.key, HotkeyKey::leftOption);
    EXPECT_FALSE(hotkey.chord);
    EXPECT_FALSE(hotkey.combo);
    EXPECT_FALSE(hotkey.handsFree);
    EXPECT_EQ(hotkey.migration, 1);
    EXPECT_FALSE(hotkey.movedFromLeftOption);
    EXPECT_TRUE(log.contains("dictation key notice: kept left Alt"));
}

TEST_F(DictationKeyNoticeTest, waitsForTheFirstRunWindowInStepsOfTwoSeconds) {
    onboardingVisible = true;
    DictationKeyNotice::scheduleIfNeeded(context());
    queue.advanceBy(7s);
    EXPECT_TRUE(presenter.shown.empty());
    onboardingVisible = false;
    queue.advanceBy(2s);
    EXPECT_EQ(presenter.shown.size(), 1u);
}

TEST_F(DictationKeyNoticeTest, nothingIsShownFromATerminalOrWhenTheFlagWasClearedMeanwhile) {
    DictationKeyNotice::scheduleIfNeeded(context(false));
    queue.advanceBy(5s);
    EXPECT_TRUE(presenter.shown.empty());

    DictationKeyNotice::scheduleIfNeeded(context());
    Settings settings = store->current();
    settings.hotkey.movedFromLeftOption = false;
    store->save(settings);
    queue.advanceBy(5s);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST(DictationKeyNoticeTexts, aGlobeKeyWithAFunctionAddsItsSentenceBetweenTheParagraphs) {
    const auto [title, body] = DictationKeyNotice::texts(GlobeKeyUsage::systemDefault);
    EXPECT_NE(body.find("\n\nPressing fn may also open Emoji & Symbols or switch the input source. In Keyboard "
                        "settings, set the fn key to Do Nothing.\n\n"),
              std::string::npos);
    EXPECT_EQ(GlobeKeyUsages::notice(GlobeKeyUsage::doNothing), "");
    EXPECT_EQ(GlobeKeyUsages::current(), GlobeKeyUsage::doNothing);
}

} // namespace
} // namespace tovrin
