#include <gtest/gtest.h>

#include "OrvelCore/App/DaemonModelChoice.hpp"
#include "OrvelCore/App/DockController.hpp"
#include "OrvelCore/App/LateBound.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/LogCapture.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

TEST(DaemonModelChoiceTests, optionThenKnownSavedIdThenNothing) {
    LogCapture log;
    const std::string known = ModelRegistry::models().back().id;
    EXPECT_EQ(chooseDaemonModelID(std::string("picked"), std::string("no-such-model")), "picked");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(chooseDaemonModelID(std::nullopt, known), known);
    EXPECT_EQ(chooseDaemonModelID(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(chooseDaemonModelID(std::nullopt, std::string("no-such-model")), std::nullopt);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "warning: settings.json: unknown model \"no-such-model\"; using the recommended model"}));
}

TEST(DockControllerTests, aRegularApplicationOnlyWhenAskedAndRunAsTheApplication) {
    using Policy = DockController::ActivationPolicy;
    EXPECT_EQ(DockController::wantedPolicy(true, true), Policy::regular);
    EXPECT_EQ(DockController::wantedPolicy(true, false), Policy::accessory);
    EXPECT_EQ(DockController::wantedPolicy(false, true), Policy::accessory);

    TemporaryFolder folder;
    writeFileAtomically(folder / "settings.json", R"({"dock": {}})");
    SettingsStore store(folder / "settings.json");
    DockController dock(store, true);
    EXPECT_EQ(dock.policy(), Policy::regular);
    dock.apply(false);
    EXPECT_EQ(dock.policy(), Policy::accessory);
    EXPECT_EQ(dock.applicationShouldTerminate(), TerminateReply::now);
    dock.shouldTerminate = [] { return TerminateReply::cancel; };
    EXPECT_EQ(dock.applicationShouldTerminate(), TerminateReply::cancel);
}

TEST(DockControllerTests, whatALaunchOpens) {
    using Action = DockController::LaunchAction;
    struct Case {
        const char* name;
        bool isApp, atLogin, forURL, visible, recordings;
        Action expected;
    };
    const Case cases[] = {
        {"a command opens nothing", false, false, false, false, true, Action::none},
        {"a URL opens nothing", true, false, true, false, true, Action::none},
        {"at login it stays hidden", true, true, false, false, true, Action::hide},
        {"an ordinary launch opens the recordings", true, false, false, false, true, Action::openApp},
        {"without recordings, the settings", true, false, false, false, false, Action::settings},
        {"a window already shown", true, false, false, true, true, Action::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockController::launchAction(c.isApp, c.atLogin, c.forURL, c.visible, c.recordings), c.expected);
    }
    EXPECT_EQ(DockController::reopenAction(false, false), Action::settings);
    EXPECT_EQ(DockController::reopenAction(true, true), Action::none);
}

TEST(LateBoundTests, copiesSeeWhatIsFilledLater) {
    LateBound<int(int)> slot;
    const auto handler = [slot](int value) { return slot(value) + 1; };
    EXPECT_EQ(handler(1), 1); // empty: the default result
    slot.fill([](int value) { return value * 10; });
    EXPECT_EQ(handler(2), 21);
    LateBound<void()> empty;
    empty();
    EXPECT_FALSE(empty.isFilled());
}

} // namespace
} // namespace tovrin
