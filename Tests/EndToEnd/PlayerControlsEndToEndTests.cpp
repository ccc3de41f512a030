// The video player of an opened recording in the running tray application, reached as a
// keyboard user and a screen reader reach it: Tab goes through the parts of its bar, each is a
// named control with its action, and the keys of a desktop player answer.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <atspi/atspi.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "EndToEnd/Accessibility.hpp"
#include "EndToEnd/DictationDesktop.hpp"
#include "EndToEnd/OpenedRecordingFixture.hpp"

using namespace std::chrono_literals;
using tovrin::DictationDesktop::Keyboard;
using tovrin::DictationDesktop::waitFor;

namespace tovrin {
namespace {

std::string nameOf(AtspiAccessible* node) {
    gchar* name = atspi_accessible_get_name(node, nullptr);
    std::string text = name ? name : "";
    g_free(name);
    return text;
}

// The role and name of what has the keyboard focus, "" when nothing does.
std::string focused() {
    AtspiAccessible* found = findOnDesktopWhere([](AtspiAccessible* node) { return hasState(node, ATSPI_STATE_FOCUSED); });
    if (!found) return "";
    gchar* role = atspi_accessible_get_role_name(found, nullptr);
    const std::string described = std::string(role ? role : "") + " '" + nameOf(found) + "'";
    g_free(role);
    g_object_unref(found);
    return described;
}

// A control whose name is exactly `name`, as a new reference, or null after a wait.
AtspiAccessible* control(AtspiRole role, const std::string& name) {
    AtspiAccessible* found = nullptr;
    waitFor(
        [&] {
            found = findOnDesktopWhere([&](AtspiAccessible* node) {
                return atspi_accessible_get_role(node, nullptr) == role && nameOf(node) == name;
            });
            return found != nullptr;
        },
        10s);
    return found;
}

double valueOf(AtspiAccessible* slider) {
    AtspiValue* value = atspi_accessible_get_value_iface(slider);
    if (!value) return NAN;
    const double current = atspi_value_get_current_value(value, nullptr);
    g_object_unref(value);
    return current;
}

bool setValue(AtspiAccessible* slider, double wanted) {
    AtspiValue* value = atspi_accessible_get_value_iface(slider);
    if (!value) return false;
    const bool set = atspi_value_set_current_value(value, wanted, nullptr);
    g_object_unref(value);
    return set;
}

bool grabFocus(AtspiAccessible* node) {
    AtspiComponent* component = atspi_accessible_get_component_iface(node);
    if (!component) return false;
    const bool grabbed = atspi_component_grab_focus(component, nullptr);
    g_object_unref(component);
    return grabbed;
}

class PlayerControlsEndToEnd : public OpenedRecordingTest {
protected:
    void SetUp() override {
        OpenedRecordingTest::SetUp();
        if (IsSkipped()) return;
        if (const auto why = DictationDesktop::missing(true)) GTEST_SKIP() << *why;
        RecordingInfo video;
        video.id = "2025-01-02 10.00.00";
        video.duration = 10;
        video.width = 320;
        video.height = 180;
        video.title = "Numbered pictures";
        video.videoFile = "talk.mp4";
        const auto recording = save(video);
        const auto made = ChildProcess::run(
            "/usr/bin/ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=10",
                                "-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-c:v", "libx264", "-pix_fmt",
                                "yuv420p", "-c:a", "aac", "-shortest", (recording / video.videoFile).string()});
        ASSERT_EQ(made.exitCode, 0) << made.error;
    }
};

TEST_F(PlayerControlsEndToEnd, eachPartOfTheBarIsANamedControlThatTabReachesAndItsKeysAndActionsWork) {
    const auto daemon = open("2025-01-02%2010.00.00");
    ASSERT_TRUE(daemon);

    // Before playback the player is one button that says where it starts; pressing it plays.
    AtspiAccessible* play = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Play, 0:0");
    waitFor([&] { return play || (play = findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Play, 0:0")) != nullptr; }, 10s);
    ASSERT_TRUE(play) << "no play button\n" << describeDesktop();
    ASSERT_TRUE(pressAccessible(play));
    g_object_unref(play);

    AtspiAccessible* pause = control(ATSPI_ROLE_PUSH_BUTTON, "Pause");
    ASSERT_TRUE(pause) << "playing, the button does not say Pause\n" << describeDesktop();
    AtspiAccessible* position = control(ATSPI_ROLE_SLIDER, "Position");
    AtspiAccessible* mute = control(ATSPI_ROLE_PUSH_BUTTON, "Mute");
    AtspiAccessible* volume = control(ATSPI_ROLE_SLIDER, "Volume");
    AtspiAccessible* fullScreen = control(ATSPI_ROLE_PUSH_BUTTON, "Enter Full Screen");
    ASSERT_TRUE(position && mute && volume && fullScreen) << describeDesktop();

    // Paused from the screen reader, the position is set there.
    ASSERT_TRUE(pressAccessible(pause));
    AtspiAccessible* resume = control(ATSPI_ROLE_PUSH_BUTTON, "Play");
    ASSERT_TRUE(resume) << "paused, the button does not say Play\n" << describeDesktop();
    EXPECT_TRUE(setValue(position, 2));
    EXPECT_TRUE(waitFor([&] { return std::abs(valueOf(position) - 2) < 0.05; }, 5s)) << valueOf(position);

    // The keyboard: on the scrubber, Right and Left seek five seconds, End and Home go to the
    // ends; Tab goes on to mute, whose Space mutes, and M unmutes from anywhere in the bar.
    Keyboard keyboard;
    ASSERT_TRUE(grabFocus(position));
    ASSERT_TRUE(waitFor([] { return focused() == "slider 'Position'"; }, 5s)) << focused();
    keyboard.tap(XK_Right);
    EXPECT_TRUE(waitFor([&] { return std::abs(valueOf(position) - 7) < 0.05; }, 5s)) << valueOf(position);
    keyboard.tap(XK_Left);
    EXPECT_TRUE(waitFor([&] { return std::abs(valueOf(position) - 2) < 0.05; }, 5s)) << valueOf(position);
    keyboard.tap(XK_End);
    EXPECT_TRUE(waitFor([&] { return valueOf(position) > 9.5; }, 5s)) << valueOf(position);
    keyboard.tap(XK_Home);
    EXPECT_TRUE(waitFor([&] { return valueOf(position) < 0.05; }, 5s)) << valueOf(position);
    keyboard.tap(XK_Tab);
    EXPECT_TRUE(waitFor([] { return focused() == "push button 'Mute'"; }, 5s)) << focused();
    keyboard.tap(XK_space);
    AtspiAccessible* unmute = control(ATSPI_ROLE_PUSH_BUTTON, "Unmute");
    EXPECT_TRUE(unmute) << "Space on Mute did not mute\n" << describeDesktop();
    keyboard.tap(XK_m);
    AtspiAccessible* mutedAgain = control(ATSPI_ROLE_PUSH_BUTTON, "Mute");
    EXPECT_TRUE(mutedAgain) << "M did not unmute";
    keyboard.tap(XK_Tab);
    EXPECT_TRUE(waitFor([] { return focused() == "slider 'Volume'"; }, 5s)) << focused();
    keyboard.tap(XK_Down);
    EXPECT_TRUE(waitFor([&] { return std::abs(valueOf(volume) - 0.9) < 0.01; }, 5s)) << valueOf(volume);
    keyboard.tap(XK_Up);
    EXPECT_TRUE(waitFor([&] { return std::abs(valueOf(volume) - 1) < 0.01; }, 5s)) << valueOf(volume);
    keyboard.tap(XK_Tab);
    EXPECT_TRUE(waitFor([] { return focused() == "push button 'Enter Full Screen'"; }, 5s)) << focused();

    // Full screen by F, left by Escape; then by the screen reader's press, left the same way.
    keyboard.tap(XK_f);
    AtspiAccessible* exit = control(ATSPI_ROLE_PUSH_BUTTON, "Exit Full Screen");
    ASSERT_TRUE(exit) << "F did not go to full screen\n" << describeDesktop();
    g_object_unref(exit);
    std::this_thread::sleep_for(300ms); // the window manager hands the new window the keyboard
    keyboard.tap(XK_Escape);
    EXPECT_TRUE(waitFor([] { return !findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Exit Full Screen"); }, 5s))
        << "Escape did not leave full screen";
    ASSERT_TRUE(pressAccessible(fullScreen));
    exit = control(ATSPI_ROLE_PUSH_BUTTON, "Exit Full Screen");
    ASSERT_TRUE(exit) << "pressing Enter Full Screen showed nothing\n" << describeDesktop();
    EXPECT_TRUE(pressAccessible(exit));
    EXPECT_TRUE(waitFor([] { return !findOnDesktop(ATSPI_ROLE_PUSH_BUTTON, "Exit Full Screen"); }, 5s))
        << "pressing Exit Full Screen did not leave it";
    g_object_unref(exit);

    for (AtspiAccessible* each : {pause, resume, position, mute, volume, fullScreen, unmute, mutedAgain})
        if (each) g_object_unref(each);
    stop(*daemon);
}

TEST_F(PlayerControlsEndToEnd, tabStartsAtTheWayBackAndThePlayersButtonIsInTheOrder) {
    const auto daemon = open("2025-01-02%2010.00.00");
    ASSERT_TRUE(daemon);
    AtspiAccessible* title = nullptr;
    waitFor(
        [&] {
            title = findOnDesktopWhere([](AtspiAccessible* node) {
                const AtspiRole role = atspi_accessible_get_role(node, nullptr);
                return (role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY) && nameOf(node) == "Title";
            });
            return title != nullptr;
        },
        10s);
    ASSERT_TRUE(title) << describeDesktop();
    // From the recording's title (the first thing under the top bar), Shift+Tab goes back to
    // the share controls and the way back before anything below the title.
    ASSERT_TRUE(grabFocus(title));
    ASSERT_TRUE(waitFor([] { return focused().ends_with("'Title'"); }, 5s)) << focused();
    Keyboard keyboard;
    std::vector<std::string> before;
    for (int press = 0; press < 8; ++press) {
        keyboard.press(XK_Shift_L);
        keyboard.tap(XK_Tab);
        keyboard.release(XK_Shift_L);
        std::this_thread::sleep_for(150ms);
        before.push_back(focused());
        if (before.back() == "push button 'Back to Home'") break;
    }
    EXPECT_EQ(before.back(), "push button 'Back to Home'") << "Shift+Tab from the title went through:\n"
                                                          << ::testing::PrintToString(before);
    // Forward from the way back, Tab reaches the player's button after the title.
    std::vector<std::string> after;
    for (int press = 0; press < 30; ++press) {
        keyboard.tap(XK_Tab);
        std::this_thread::sleep_for(100ms);
        after.push_back(focused());
        if (after.back().starts_with("push button 'Play, ")) break;
    }
    EXPECT_TRUE(after.back().starts_with("push button 'Play, ")) << ::testing::PrintToString(after);
    g_object_unref(title);
    stop(*daemon);
}

} // namespace
} // namespace tovrin
