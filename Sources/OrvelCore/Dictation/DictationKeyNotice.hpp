#pragma once

#include <functional>
#include <string>
#include <utility>

#include "OrvelCore/Dictation/GlobeKeyUsage.hpp"
#include "OrvelCore/Foundation/AlertPresenter.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin {

// Tells the user once, shortly after launch, that the dictation key moved from left Alt to
// the default key (right Ctrl) because left Alt started dictations while they typed. They
// may keep the new key or go back. Whatever the answer, the flag that asked for the notice
// is cleared and saved, so the notice does not come again once the save succeeds.
//
// Main thread only. The store, queue and presenter outlive the scheduled work (the daemon
// holds them for the life of the process).
class DictationKeyNotice {
public:
    static constexpr std::chrono::milliseconds delay{1500};
    static constexpr std::chrono::seconds onboardingRetry{2};

    struct Context {
        SettingsStore& store;
        MainQueue& mainQueue;
        AlertPresenter& presenter;
        std::function<bool()> onboardingVisible; // the first-run window is on screen
        bool isApp = false;                      // run as the application, not from a terminal
    };

    // Schedules the notice 1.5 s later when the settings ask for it and the program runs as
    // the application.
    static void scheduleIfNeeded(Context context);
    // Waits while the first-run window is visible, in steps of 2 s, then presents.
    static void showWhenClear(Context context);
    // Asks (a modal alert) and applies the answer.
    static void present(SettingsStore& store, AlertPresenter& presenter);

    // The alert's title and body for the globe-key setting.
    static std::pair<std::string, std::string> texts(GlobeKeyUsage usage);
};

} // namespace tovrin
