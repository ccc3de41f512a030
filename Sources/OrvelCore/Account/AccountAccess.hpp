#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// What the access gate does to the application around it when access changes. The
// application shell fills these in; tests use fakes.
struct AccountAccessHooks {
    std::function<void()> refreshMenuBar;              // rebuild the menu, then the status item
    std::function<void()> closeWindowsExceptOnboarding; // every window when there is no onboarding yet
    std::function<void()> showOnboarding;              // the sign-in window, asking for the account step
    std::function<void()> presentOnboarding;           // to the front when it exists and is visible
    std::function<void()> closeOnboarding;
    std::function<void()> openApp;                     // the recordings window
    std::function<bool()> onboardingCompleted;
    std::function<bool()> permissionsInPlace;          // keyboard access and the microphone
};

// The capture-saving operation: stops and saves a running capture, then calls its argument.
using SaveCapture = std::function<void(std::function<void()> saved)>;

// Makes sure a running capture is saved by exactly one run of the saving operation however
// often access is lost meanwhile: later callers wait for the run under way.
class AccountCaptureFinalizer {
public:
    void finish(const SaveCapture& saveCapture, std::function<void()> done);
    // Calls `done` at once when no save runs, else when it has ended.
    void whenIdle(std::function<void()> done);
    bool pending() const { return m_pending; }

private:
    bool m_pending = false;
    std::vector<std::function<void()>> m_waiters;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Reacts to the account's access: on loss it closes the windows, saves any capture and
// shows the sign-in window; when access is back it refreshes the menu bar, lets the
// application resume and, after a sign-in with onboarding done and permissions in place,
// opens the recordings window. Re-checks the session's expiry every 15 s. Main thread only.
class AccountAccessCoordinator {
public:
    AccountAccessCoordinator(AccountStore& account, MainQueue& queue, AccountAccessHooks hooks,
                             SaveCapture saveCapture, std::function<void()> becameReady);
    ~AccountAccessCoordinator();
    AccountAccessCoordinator(const AccountAccessCoordinator&) = delete;
    AccountAccessCoordinator& operator=(const AccountAccessCoordinator&) = delete;

    // Re-evaluates access; acts only on a change.
    void refresh();
    const AccountCaptureFinalizer& finalizer() const { return m_finalizer; }

    static constexpr std::chrono::seconds checkInterval{15};

private:
    void endAccess(std::function<void()> done);
    void resumeAccess(bool first);
    template <class Work>
    void later(Work work);

    AccountStore& m_account;
    MainQueue& m_queue;
    AccountAccessHooks m_hooks;
    SaveCapture m_saveCapture;
    std::function<void()> m_becameReady;
    Connection m_observation;
    MainQueue::TimerID m_timer = 0;
    std::optional<bool> m_previous;
    AccountCaptureFinalizer m_finalizer;
    std::shared_ptr<AccountAccessCoordinator*> m_alive;
};

// The application's gate over the account. A command-line run, and a build whose hosted
// service is not configured, may always capture; the application otherwise needs a
// signed-in account and no capture still being saved after access was lost.
class AccountAppAccess final : public AppAccess {
public:
    AccountAppAccess(AccountStore& account, MainQueue& queue, bool isApp, AccountAccessHooks hooks);

    bool allowsCapture() const override;
    bool requestAccess() override;
    std::optional<std::string> userEmail() const override;
    // Starts the coordinator with the capture saving and the resume; only in the application.
    // Without a hosted service nothing is watched.
    void install(std::function<void(std::function<void()>)> accessEnded, std::function<void()> accessReturned) override;

    AccountAccessCoordinator* coordinator() { return m_coordinator.get(); }

private:
    bool gateOpen() const { return !m_isApp || !m_account.serviceBase(); }

    AccountStore& m_account;
    MainQueue& m_queue;
    bool m_isApp;
    AccountAccessHooks m_hooks;
    std::unique_ptr<AccountAccessCoordinator> m_coordinator;
};

} // namespace tovrin
